// The windowed contrast measure must give exactly what the plain full-size version gives, for
// every candidate contour and therefore for whole detections and matching runs.
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "engine/MoleDetector.h"
#include "engine/MoleMatching.h"
#include "engine/testing/ReferenceContrast.h"
#include "engine/testing/SyntheticPhotoGenerator.h"

namespace cutivo {
namespace {

// A 500 by 750 pair with 45 moles, larger than the other tests use, so that detection finds many
// contours.
SyntheticPhotoPair generatedPair(std::uint32_t seed, Deformation deformation) {
    SyntheticPhotoOptions options;
    options.width = 500;
    options.height = 750;
    options.moleCount = 45;
    options.deformation = deformation;
    options.seed = seed;
    return SyntheticPhotoGenerator(options).generate();
}

// NaN never compares equal to itself, so two NaNs count as the same. A contour with no defined
// mean can give NaN on both sides.
bool sameValue(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

void expectSameContrast(const cv::Mat& grey) {
    cv::Mat candidates;
    // Pixels at 120 or below become candidates. RETR_CCOMP returns holes as well as outer
    // contours, so both are compared. Each contour is measured about the centre of its
    // minimum-area rectangle.
    cv::threshold(grey, candidates, 120, 255, cv::THRESH_BINARY_INV);
    ContourList contours;
    cv::findContours(candidates, contours, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
    ASSERT_FALSE(contours.empty());
    for (const Contour& contour : contours) {
        const cv::Point2f centre = cv::minAreaRect(contour).center;
        const auto windowed = MoleDetector::windowedContrast(contour, grey, centre);
        const auto literal = ReferenceContrast::literalContrast(contour, grey, centre);
        EXPECT_TRUE(sameValue(windowed.insideGrey, literal.insideGrey))
            << windowed.insideGrey << " vs " << literal.insideGrey;
        EXPECT_TRUE(sameValue(windowed.around, literal.around))
            << windowed.around << " vs " << literal.around;
    }
}

// The shapes are placed where a window would be clipped: a circle centred on the left edge,
// rectangles filling two corners, an ellipse cut by the bottom edge, a single dark pixel and a
// one-pixel line.
TEST(WindowedDetectorTest, ContrastEqualsTheFullSizeComputationForEveryContour) {
    // Blobs in the middle, against every edge and in the corners, one-pixel specks and lines.
    cv::Mat grey(80, 90, CV_8UC1, cv::Scalar(200));
    cv::circle(grey, {45, 40}, 6, cv::Scalar(60), -1);
    cv::circle(grey, {0, 40}, 5, cv::Scalar(70), -1);
    cv::circle(grey, {89, 20}, 4, cv::Scalar(50), -1);
    cv::rectangle(grey, {0, 0}, {3, 3}, cv::Scalar(40), -1);
    cv::rectangle(grey, {86, 76}, {89, 79}, cv::Scalar(40), -1);
    cv::ellipse(grey, {30, 79}, {7, 3}, 20, 0, 360, cv::Scalar(90), -1);
    grey.at<uchar>(10, 60) = 0;
    cv::line(grey, {55, 60}, {75, 65}, cv::Scalar(30), 1);
    cv::circle(grey, {20, 20}, 7, cv::Scalar(0), -1); // all-zero inside: no mean
    expectSameContrast(grey);

    // A generated photograph adds realistic contours on top of the hand-drawn ones.
    const SyntheticPhotoPair pair = generatedPair(5, Deformation::Moderate);
    cv::Mat photoGrey;
    cv::cvtColor(pair.reference, photoGrey, cv::COLOR_BGR2GRAY);
    expectSameContrast(photoGrey);
}

// Area and diameter must match exactly, and each of the three colour channels is compared
// separately.
void expectSameMeasure(const Contour& contour, const cv::RotatedRect& box, const cv::Mat& image) {
    const auto windowed = MoleMatching::measureMole(contour, box, image);
    const auto literal = ReferenceContrast::literalMoleMeasure(contour, box, image);
    EXPECT_EQ(windowed.area, literal.area);
    EXPECT_EQ(windowed.diameter, literal.diameter);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(windowed.colour[c], literal.colour[c]) << box.center;
    }
}

TEST(WindowedDetectorTest, MoleMeasuresEqualTheFullSizeComputation) {
    const SyntheticPhotoPair pair = generatedPair(6, Deformation::Moderate);
    const cv::Mat image = MoleDetector::preprocessImage(pair.moving);
    MoleDetection detection;
    ContourList contours;
    MoleDetector::detectMoles(image, detection, contours);
    ASSERT_FALSE(contours.empty());
    for (const Contour& contour : contours) {
        const cv::RotatedRect own = cv::minAreaRect(contour);
        // First the mole is measured from its own contour with an empty box, then from a box alone
        // with an empty contour. The second call is how the predicted side of a pair is measured.
        expectSameMeasure(contour, {}, image);
        // The same mole as the predicted side of a pair, at a fractional position.
        const cv::RotatedRect moved(own.center + cv::Point2f(7.3f, -4.6f), own.size, own.angle);
        expectSameMeasure({}, moved, image);
    }
    // Predicted moles reaching over every edge and one wholly outside.
    for (cv::Point2f centre : {cv::Point2f(1.5f, 300), cv::Point2f(499, 2),
                               cv::Point2f(250, 748.7f), cv::Point2f(-40, -40)}) {
        expectSameMeasure({}, cv::RotatedRect(centre, {14, 9}, 35), image);
    }
}

// The same image is detected twice: once with the default windowed contrast and once with the
// literal function passed in. Contours, scores, positions and the returned mask must all agree.
void expectSameDetection(const cv::Mat& image) {
    MoleDetection windowed;
    MoleDetection literal;
    ContourList windowedContours;
    ContourList literalContours;
    const cv::Mat windowedMask = MoleDetector::detectMoles(image, windowed, windowedContours);
    const cv::Mat literalMask = MoleDetector::detectMoles(image, literal, literalContours,
                                                          &ReferenceContrast::literalContrast);
    EXPECT_FALSE(windowedContours.empty());
    EXPECT_EQ(windowedContours, literalContours);
    EXPECT_EQ(windowed.sorted_scores, literal.sorted_scores);
    EXPECT_EQ(windowed.xMoles, literal.xMoles);
    EXPECT_EQ(windowed.yMoles, literal.yMoles);
    EXPECT_EQ(cv::norm(windowedMask, literalMask, cv::NORM_INF), 0.0);
}

TEST(WindowedDetectorTest, DetectionsAreIdenticalOnGeneratedPhotographs) {
    for (std::uint32_t seed : {1u, 2u}) {
        const SyntheticPhotoPair pair = generatedPair(seed, Deformation::Hard);
        expectSameDetection(MoleDetector::preprocessImage(pair.reference));
        expectSameDetection(MoleDetector::preprocessImage(pair.moving));
    }
}

// The literal engine swaps in both reference measures through its function pointers, so every
// later stage of the run sees only their values.
TEST(WindowedDetectorTest, MatchingRunsAreIdenticalOnGeneratedPhotographs) {
    for (auto [seed, deformation] :
         {std::pair{3u, Deformation::Moderate}, std::pair{4u, Deformation::Hard}}) {
        const SyntheticPhotoPair pair = generatedPair(seed, deformation);
        MoleMatching windowed(pair.reference, pair.moving);
        MoleMatching literal(pair.reference, pair.moving);
        literal.contrastMeasure = &ReferenceContrast::literalContrast;
        literal.moleMeasure = &ReferenceContrast::literalMoleMeasure;
        windowed.runMatching();
        literal.runMatching();

        // Checks that landmarks were found at all, so that the equalities below do not pass on two
        // empty runs.
        EXPECT_FALSE(windowed.xRefLandmarks.empty());
        EXPECT_EQ(windowed.contours1, literal.contours1);
        EXPECT_EQ(windowed.contours2, literal.contours2);
        EXPECT_EQ(windowed.points1Scores, literal.points1Scores);
        EXPECT_EQ(windowed.points2Scores, literal.points2Scores);
        EXPECT_EQ(windowed.xRefLandmarks, literal.xRefLandmarks);
        EXPECT_EQ(windowed.yRefLandmarks, literal.yRefLandmarks);
        EXPECT_EQ(windowed.xMovLandmarks, literal.xMovLandmarks);
        EXPECT_EQ(windowed.yMovLandmarks, literal.yMovLandmarks);
        EXPECT_EQ(windowed.xRefMoles, literal.xRefMoles);
        EXPECT_EQ(windowed.xMovMoles, literal.xMovMoles);
        EXPECT_EQ(windowed.scores, literal.scores);
        EXPECT_EQ(windowed.area_changes, literal.area_changes);
        EXPECT_EQ(windowed.blue_changes, literal.blue_changes);
        EXPECT_EQ(windowed.red_changes, literal.red_changes);
        EXPECT_EQ(windowed.landmarksChangeValues, literal.landmarksChangeValues);
        EXPECT_EQ(windowed.molesChangeValues, literal.molesChangeValues);
    }
}

} // namespace
} // namespace cutivo
