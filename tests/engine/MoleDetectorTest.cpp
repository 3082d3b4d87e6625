/*
 * Tests MoleDetector's static helpers on small drawn images: sharpening, the most frequent grey
 * level, clamping a rectangle, the body mask, mole detection and ranking. skinPhotograph paints a
 * skin ellipse on a dark background, and drawMole adds grey discs, so expected positions, sizes
 * and order follow from the drawing calls. detectMoles fills a MoleDetection and a ContourList
 * passed by reference, returns a mask, and scores moles from 1 for the best to 0 for the worst.
 */
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "engine/MoleDetector.h"

namespace cutivo {
namespace {

const cv::Scalar kSkin(170, 190, 215);
const cv::Scalar kBackground(60, 50, 40);

// A body-shaped skin region on a dark background, without moles.
cv::Mat skinPhotograph(int cols = 240, int rows = 320) {
    cv::Mat image(rows, cols, CV_8UC3, kBackground);
    // The semi-axes are 2/5 of the width and 9/20 of the height. For the default 240×320 image
    // this gives centre (120, 160) and axes 96 and 144, covering columns 24 to 216 and rows 16 to
    // 304.
    cv::ellipse(image, {cols / 2, rows / 2}, {cols * 2 / 5, rows * 9 / 20}, 0, 0, 360, kSkin, -1);
    return image;
}

void drawMole(cv::Mat& image, cv::Point centre, int radius, double level = 70) {
    // All channels get the same level, so at the default 70 a mole is a grey disc far darker than
    // the skin.
    cv::circle(image, centre, radius, cv::Scalar(level, level, level), -1, cv::LINE_8);
}

TEST(MoleDetectorTest, PreprocessingKeepsSizeAndTypeAndSharpensEdges) {
    cv::Mat image(40, 60, CV_8UC3, cv::Scalar(100, 100, 100));
    // The left half is grey 100 and the right half grey 160 from column 30: a single vertical step
    // for the sharpening to act on.
    image(cv::Rect(30, 0, 30, 40)).setTo(cv::Scalar(160, 160, 160));
    const cv::Mat processed = MoleDetector::preprocessImage(image);
    ASSERT_EQ(processed.size(), image.size());
    ASSERT_EQ(processed.type(), image.type());
    // Unsharp masking overshoots on either side of the step.
    EXPECT_LT(processed.at<cv::Vec3b>(20, 27)[0], 100);
    EXPECT_GT(processed.at<cv::Vec3b>(20, 32)[0], 160);
    EXPECT_TRUE(MoleDetector::preprocessImage(cv::Mat()).empty());
}

TEST(MoleDetectorTest, DominantGreyTakesTheFirstOfEqualMaximaAndHonoursTheMask) {
    const cv::Mat column = (cv::Mat_<uchar>(6, 1) << 9, 7, 7, 9, 3, 3);
    // The values 9, 7 and 3 each appear twice; the tie goes to the lowest grey level, 3, not to
    // the value met first in the column.
    EXPECT_EQ(MoleDetector::dominantGrey(column), 3);
    const cv::Mat mask = (cv::Mat_<uchar>(6, 1) << 255, 255, 255, 255, 0, 0);
    // The mask hides both 3s, which leaves 9 and 7 tied, and again the lower level, 7, wins.
    EXPECT_EQ(MoleDetector::dominantGrey(column, mask), 7);
}

TEST(MoleDetectorTest, ClipRectClampsIntoTheImage) {
    const cv::Mat image(50, 40, CV_8UC1);
    struct Case {
        cv::Rect in;
        std::optional<cv::Rect> out;
    };
    // The image is 40 wide and 50 high. A rectangle reaching past the right or bottom edge is cut
    // to fit (30 + 20 becomes 40, 40 + 20 becomes 50). One starting beyond the width or height, or
    // with zero width, gives no rectangle.
    const Case cases[] = {
        {{5, 5, 20, 20}, cv::Rect(5, 5, 20, 20)},
        {{-5, -3, 20, 20}, cv::Rect(0, 0, 20, 20)}, // pushed in at left/top keeps its size
        {{30, 40, 20, 20}, cv::Rect(30, 40, 10, 10)},
        {{45, 10, 20, 20}, std::nullopt},
        {{10, 60, 20, 20}, std::nullopt},
        {{10, 10, 0, 5}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MoleDetector::clipRect(c.in, image), c.out) << c.in;
    }
}

TEST(MoleDetectorTest, BodyMaskCoversTheBodyAndNotTheBackground) {
    const cv::Mat image = skinPhotograph();
    const cv::Mat mask = MoleDetector::makeBodyMask(image);
    ASSERT_EQ(mask.type(), CV_8UC1);
    EXPECT_EQ(mask.at<uchar>(160, 120), 255);
    EXPECT_EQ(mask.at<uchar>(30, 120), 255);
    EXPECT_EQ(mask.at<uchar>(5, 5), 0);
    EXPECT_EQ(mask.at<uchar>(315, 235), 0);
    // The dilation reaches a few pixels past the body's edge.
    EXPECT_EQ(mask.at<uchar>(160, 120 + 96 + 4), 255);
}

TEST(MoleDetectorTest, DetectsMolesBiggestFirstAndRejectsWhatIsNoMole) {
    cv::Mat image = skinPhotograph();
    drawMole(image, {80, 100}, 8);
    drawMole(image, {160, 220}, 5);
    drawMole(image, {90, 240}, 3);
    // The three discs of radius 8, 5 and 3 are true moles; the thin line, the large rectangle and
    // the disc only slightly darker than the skin must all be rejected.
    cv::line(image, {140, 80}, {190, 120}, cv::Scalar(60, 60, 60), 2);       // hair
    cv::rectangle(image, {60, 150}, {115, 180}, cv::Scalar(60, 60, 60), -1); // too big
    cv::circle(image, {170, 160}, 6, cv::Scalar(160, 180, 205), -1);         // barely darker

    MoleDetection detection;
    ContourList contours;
    const cv::Mat mask = MoleDetector::detectMoles(image, detection, contours);
    EXPECT_EQ(mask.size(), image.size().operator cv::Size());
    ASSERT_EQ(contours.size(), 3u);
    ASSERT_EQ(detection.sorted_scores.size(), 3u);
    ASSERT_EQ(detection.xMoles.size(), 3u);
    // Moles come biggest first, so the radius-8 disc scores 1 and the radius-3 disc scores 0.
    // Positions are fractions of width 240 and height 320.
    EXPECT_NEAR(detection.sorted_scores.front(), 1.0f, 1e-6);
    EXPECT_NEAR(detection.sorted_scores.back(), 0.0f, 1e-6);
    EXPECT_NEAR(detection.xMoles[0] * 240, 80, 0.5);
    EXPECT_NEAR(detection.yMoles[0] * 320, 100, 0.5);
    EXPECT_NEAR(detection.xMoles[2] * 240, 90, 0.5);
    EXPECT_NEAR(detection.yMoles[2] * 320, 240, 0.5);
}

TEST(MoleDetectorTest, SingleMoleScoresZeroAndAnEmptyBodyFindsNothing) {
    cv::Mat image = skinPhotograph();
    drawMole(image, {120, 120}, 6);
    MoleDetection detection;
    ContourList contours;
    MoleDetector::detectMoles(image, detection, contours);
    ASSERT_EQ(detection.sorted_scores.size(), 1u);
    // With one mole there is no spread to normalise over, so its score is 0 rather than 1.
    EXPECT_EQ(detection.sorted_scores[0], 0.0f);

    // The same output objects are reused, so these checks also show that detectMoles clears
    // earlier results before filling them.
    MoleDetector::detectMoles(skinPhotograph(), detection, contours);
    EXPECT_TRUE(contours.empty());
    EXPECT_TRUE(detection.xMoles.empty());
    EXPECT_TRUE(detection.sorted_scores.empty());
    MoleDetector::detectMoles(cv::Mat(), detection, contours);
    EXPECT_TRUE(contours.empty());
}

TEST(MoleDetectorTest, SmallWindowWorksWithoutBodyMaskAndSkipsBorderMoles) {
    cv::Mat window(30, 30, CV_8UC3, kSkin);
    drawMole(window, {15, 14}, 4);
    drawMole(window, {2, 27}, 3); // centre within 4 pixels of the edge
    MoleDetection detection;
    ContourList contours;
    const cv::Mat mask = MoleDetector::detectMoles(window, detection, contours);
    // No body mask is made for this 30×30 window, so the returned mask is empty.
    EXPECT_TRUE(mask.empty());
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_NEAR(detection.xMoles[0] * 30, 15, 0.5);
    EXPECT_NEAR(detection.yMoles[0] * 30, 14, 0.5);
}

TEST(MoleDetectorTest, RemovedHoleBoundariesTakeTheirScoresAlong) {
    // A bright ring holding a white island around a dark core: the island's boundary is a hole
    // that survives the contrast test and ranks first before it is removed.
    cv::Mat image = skinPhotograph();
    // A bright ring of 235 surrounds a white island of 255, which surrounds a dark core of 15
    // spanning columns 70 to 79; a radius-4 mole sits elsewhere.
    cv::rectangle(image, {60, 90}, {89, 119}, cv::Scalar(235, 235, 235), -1);
    cv::rectangle(image, {68, 98}, {81, 111}, cv::Scalar(255, 255, 255), -1);
    cv::rectangle(image, {70, 100}, {79, 109}, cv::Scalar(15, 15, 15), -1);
    drawMole(image, {160, 220}, 4);

    MoleDetection detection;
    ContourList contours;
    MoleDetector::detectMoles(image, detection, contours);
    ASSERT_EQ(contours.size(), 2u);
    ASSERT_EQ(detection.sorted_scores.size(), contours.size());
    // The hole held the top score; the core keeps its own, lower one.
    EXPECT_LT(detection.sorted_scores[0], 1.0f);
    EXPECT_GT(detection.sorted_scores[0], detection.sorted_scores[1]);
    // The first remaining contour is the dark core, centred at column (70 + 79) / 2 = 74.5.
    EXPECT_NEAR(detection.xMoles[0] * 240, 74.5, 0.5);
}

TEST(MoleDetectorTest, RankingPrefersBiggerAndDarkerMoles) {
    // Three one-point contours with sizes 10, 40, 40 and grey levels 50, 90, 60; a lower grey
    // level is darker.
    const ContourList contours{{{0, 0}}, {{1, 1}}, {{2, 2}}};
    MoleDetection detection;
    const ContourList ranked =
        MoleDetector::rankMoles(detection, contours, {10, 40, 40}, {50, 90, 60});
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0], contours[2]); // as big as the second, but darker
    EXPECT_EQ(ranked[1], contours[1]);
    EXPECT_EQ(ranked[2], contours[0]);
    EXPECT_NEAR(detection.sorted_scores.front(), 1.0f, 1e-6);
    EXPECT_NEAR(detection.sorted_scores.back(), 0.0f, 1e-6);

    // When all sizes and grey levels are equal, every score is 0.
    MoleDetector::rankMoles(detection, contours, {5, 5, 5}, {9, 9, 9});
    EXPECT_EQ(detection.sorted_scores, std::vector<float>(3, 0.0f));
}

} // namespace
} // namespace cutivo
