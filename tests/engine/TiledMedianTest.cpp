// The tiled median must equal cv::medianBlur on every tile it computes, whatever the tile size,
// kernel and image shape (rows or columns fewer than the kernel, tiles cut by the image's edge),
// and leave the tiles it was not asked for at 0.
#include <random>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "engine/TiledMedian.h"

namespace cutivo {
namespace {

cv::Mat randomImage(cv::Size size, std::mt19937& random) {
    cv::Mat image(size, CV_8UC3);
    cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(256));
    // Flat stretches and saturated ones too, as on skin and highlights.
    cv::rectangle(image, {3, size.height / 3}, {size.width / 2, size.height - 2},
                  cv::Scalar(181, 140, 120), -1);
    cv::circle(image, {size.width - 3, 2}, std::uniform_int_distribution<int>(2, 12)(random),
               cv::Scalar(255, 255, 255), -1);
    return image;
}

TEST(TiledMedianTest, EveryTileEqualsTheWholeImageMedian) {
    std::mt19937 random(77);
    for (const cv::Size size : {cv::Size(37, 5), cv::Size(40, 19), cv::Size(61, 38),
                                cv::Size(90, 77), cv::Size(33, 240), cv::Size(257, 131)}) {
        const cv::Mat image = randomImage(size, random);
        for (const int kernel : {3, 7, 19}) {
            cv::Mat whole;
            cv::medianBlur(image, whole, kernel);
            for (const cv::Size tile :
                 {cv::Size(1, 1), cv::Size(7, 5), cv::Size(32, 96), cv::Size(400, 400)}) {
                TiledMedian tiled(image, kernel, tile);
                tiled.require(cv::Rect(0, 0, size.width, size.height));
                ASSERT_EQ(tiled.values().size(), whole.size());
                ASSERT_EQ(cv::norm(tiled.values(), whole, cv::NORM_INF), 0.0)
                    << size << " kernel " << kernel << " tile " << tile;
            }
        }
    }
}

// Asked piece by piece (a column, scattered tiles, an area cut by the edge), it computes exactly
// the tiles asked for, each equal to the whole image's median, and leaves the others at 0.
TEST(TiledMedianTest, ComputesOnlyTheTilesAskedFor) {
    std::mt19937 random(3);
    const cv::Mat image = randomImage(cv::Size(150, 200), random);
    cv::Mat whole;
    cv::medianBlur(image, whole, 19);
    TiledMedian tiled(image, 19, cv::Size(32, 48));
    ASSERT_EQ(tiled.tileCount(), 5 * 5);
    tiled.require(cv::Rect(75, 40, 1, 120));
    tiled.requireTiles({0, 4, 24, 12, 12, -1, 99});
    tiled.require(cv::Rect(140, 190, 50, 50));
    const cv::Mat blank = cv::Mat::zeros(image.size(), image.type());
    int computed = 0;
    for (int tile = 0; tile < tiled.tileCount(); ++tile) {
        const cv::Rect rect = tiled.tileRect(tile);
        const cv::Mat& expected = tiled.computed(tile) ? whole : blank;
        ASSERT_EQ(cv::norm(tiled.values()(rect), expected(rect), cv::NORM_INF), 0.0)
            << "tile " << tile << " " << rect;
        computed += tiled.computed(tile) ? 1 : 0;
    }
    // Column 2 in rows 0-3 (12 among them), the corners 0, 4 and 24, and 19 above 24.
    EXPECT_EQ(computed, 4 + 3 + 1);
    EXPECT_TRUE(tiled.computed(2) && tiled.computed(17) && !tiled.computed(22));
    EXPECT_EQ(tiled.tileRect(24), cv::Rect(128, 192, 22, 8));
    EXPECT_EQ(tiled.tilesMeeting(cv::Rect(-10, -10, 5, 5)), std::vector<int>{});
    EXPECT_EQ(tiled.tilesMeeting(cv::Rect(31, 47, 2, 2)), (std::vector<int>{0, 1, 5, 6}));
}

} // namespace
} // namespace cutivo
