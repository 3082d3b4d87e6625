// The histogram median must equal cv::medianBlur pixel for pixel, edge pixels repeated beyond the
// image as it does, on any rectangle asked for: random images, flat ones, stripes and
// checkerboards whose median flips between 0 and 255 from one pixel to the next, gradients
// whose median creeps by one level, images smaller than the kernel, and odd sizes.
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "engine/HistogramMedian.h"

namespace cutivo {
namespace {

struct ImageKind {
    std::string name;
    std::function<void(cv::Mat&, std::mt19937&)> paint;
};

int level(std::mt19937& random) {
    return std::uniform_int_distribution<int>(0, 255)(random);
}

const std::vector<ImageKind>& imageKinds() {
    static const std::vector<ImageKind> kinds = {
        {"random", [](cv::Mat& m, std::mt19937&) { cv::randu(m, 0, 256); }},
        {"zeros", [](cv::Mat& m, std::mt19937&) { m.setTo(0); }},
        {"all 255", [](cv::Mat& m, std::mt19937&) { m.setTo(255); }},
        {"one level", [](cv::Mat& m, std::mt19937& r) { m.setTo(level(r)); }},
        {"0 or 255",
         [](cv::Mat& m, std::mt19937&) {
             cv::randu(m, 0, 2);
             m *= 255;
         }},
        {"few levels",
         [](cv::Mat& m, std::mt19937& r) {
             const int base = level(r) & ~3;
             cv::randu(m, base, base + 4);
         }},
        {"columns of 0 and 255",
         [](cv::Mat& m, std::mt19937&) {
             for (int x = 0; x < m.cols; ++x) {
                 m.col(x).setTo(x % 2 == 0 ? 0 : 255);
             }
         }},
        {"rows of 0 and 255",
         [](cv::Mat& m, std::mt19937&) {
             for (int y = 0; y < m.rows; ++y) {
                 m.row(y).setTo((y / 3) % 2 == 0 ? 255 : 0);
             }
         }},
        {"checkerboard",
         [](cv::Mat& m, std::mt19937&) {
             for (int y = 0; y < m.rows; ++y) {
                 for (int x = 0; x < m.cols; ++x) {
                     m.row(y).col(x).setTo((x + y) % 2 == 0 ? 0 : 255);
                 }
             }
         }},
        {"gradients",
         [](cv::Mat& m, std::mt19937& r) {
             const int start = level(r);
             for (int y = 0; y < m.rows; ++y) {
                 for (int x = 0; x < m.cols; ++x) {
                     m.row(y).col(x).setTo(cv::Scalar((start + x) % 256, (start + 2 * y) % 256,
                                                      (x * 7 + y * 3) % 256, 255 - x % 256));
                 }
             }
         }},
        {"body on a background",
         [](cv::Mat& m, std::mt19937& r) {
             m.setTo(cv::Scalar(60, 62, 70, 0));
             cv::ellipse(m, {m.cols / 2, m.rows / 2}, {m.cols / 3 + 1, m.rows / 3 + 1}, 0, 0, 360,
                         cv::Scalar(150, 170, 220, 255), -1);
             cv::Mat noise(m.size(), m.type());
             cv::randu(noise, 0, 3 + level(r) % 6);
             m += noise;
             cv::circle(m, {m.cols / 3, m.rows / 2}, 3, cv::Scalar(40, 40, 40, 40), -1);
             cv::circle(m, {m.cols - 1, 0}, 4, cv::Scalar::all(255), -1);
         }},
    };
    return kinds;
}

void expectSameAsMedianBlur(const cv::Mat& image, int kernel, const cv::Rect& area,
                            const std::string& what) {
    cv::Mat whole;
    cv::medianBlur(image, whole, kernel);
    cv::Mat ours;
    HistogramMedian::apply(image, kernel, area, ours);
    const cv::Rect clipped = area & cv::Rect(0, 0, image.cols, image.rows);
    ASSERT_EQ(ours.size(), clipped.size()) << what;
    ASSERT_EQ(ours.type(), image.type()) << what;
    if (!clipped.empty()) {
        ASSERT_EQ(cv::norm(ours, whole(clipped), cv::NORM_INF), 0.0) << what;
    }
}

std::string describe(const std::string& kind, const cv::Mat& image, int kernel,
                     const cv::Rect& area) {
    std::ostringstream text;
    text << kind << " " << image.cols << "x" << image.rows << "x" << image.channels() << " kernel "
         << kernel << " area " << area;
    return text.str();
}

// The whole image and a random rectangle of it, for every kind of image, every channel count
// cv::medianBlur takes and the kernels in use, on sizes from below the kernel to a few kernels.
TEST(HistogramMedianTest, EqualsMedianBlurOnEveryKindOfImage) {
    std::mt19937 random(20261215);
    const auto between = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (const ImageKind& kind : imageKinds()) {
        for (const int channels : {1, 3, 4}) {
            for (const int kernel : {3, 5, 7, 19}) {
                for (int trial = 0; trial < 4; ++trial) {
                    // The first trial is smaller than the kernel both ways.
                    const cv::Size size = trial == 0
                                              ? cv::Size(between(1, kernel), between(1, kernel))
                                              : cv::Size(between(1, 90), between(1, 70));
                    cv::Mat image(size, CV_8UC(channels));
                    kind.paint(image, random);
                    const cv::Rect whole(0, 0, size.width, size.height);
                    expectSameAsMedianBlur(image, kernel, whole,
                                           describe(kind.name, image, kernel, whole));
                    const cv::Rect part(between(0, size.width - 1), between(0, size.height - 1),
                                        between(1, size.width), between(1, size.height));
                    expectSameAsMedianBlur(image, kernel, part,
                                           describe(kind.name, image, kernel, part));
                }
            }
        }
    }
}

// The engine's own case at full size: a photograph-like 3-channel image, kernel 19, in tiles
// and in one piece; areas reaching past the image are clipped, empty ones give nothing.
TEST(HistogramMedianTest, EqualsMedianBlurOnALargePhotographInPieces) {
    std::mt19937 random(5);
    cv::Mat image(301, 257, CV_8UC3);
    imageKinds().back().paint(image, random);
    cv::GaussianBlur(image, image, cv::Size(0, 0), 1.5);
    cv::Mat whole;
    cv::medianBlur(image, whole, 19);
    cv::Mat pieces(image.size(), image.type(), cv::Scalar::all(7));
    for (int y = 0; y < image.rows; y += 64) {
        for (int x = 0; x < image.cols; x += 96) {
            const cv::Rect tile = cv::Rect(x, y, 96, 64) & cv::Rect(0, 0, image.cols, image.rows);
            cv::Mat piece = pieces(tile);
            HistogramMedian::apply(image, 19, tile, piece);
        }
    }
    EXPECT_EQ(cv::norm(pieces, whole, cv::NORM_INF), 0.0);
    expectSameAsMedianBlur(image, 19, cv::Rect(-30, 250, 100, 100), "cut by two edges");
    cv::Mat nothing;
    HistogramMedian::apply(image, 19, cv::Rect(400, 10, 20, 20), nothing);
    EXPECT_TRUE(nothing.empty());
}

// Kernels beyond the histograms' reach and the 1-pixel kernel still give cv::medianBlur's result.
TEST(HistogramMedianTest, OtherKernelSizesGiveMedianBlursResult) {
    std::mt19937 random(9);
    cv::Mat image(40, 150, CV_8UC1);
    imageKinds().front().paint(image, random);
    for (const int kernel : {1, 127, 129}) {
        expectSameAsMedianBlur(image, kernel, cv::Rect(0, 0, 150, 40),
                               "kernel " + std::to_string(kernel));
        expectSameAsMedianBlur(image, kernel, cv::Rect(100, 5, 50, 30),
                               "kernel " + std::to_string(kernel) + " part");
    }
}

} // namespace
} // namespace cutivo
