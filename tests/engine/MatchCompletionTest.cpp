/*
 * Tests the match-completion stage of MoleMatching on hand-made scenes. It covers how far apart
 * two unmatched moles may be to join as a landmark or as a mole pair, and the predicted partners
 * of new and gone moles. It also covers change measurement against an ellipse, colour matching,
 * point transfer through the landmark mapping, warping, and re-detection of a missed mole.
 */
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "CompletionScene.h"
#include "engine/MoleMatching.h"

namespace cutivo {
namespace {
using namespace completion_scene;

struct RadiusCase {
    float offset; // between the unmatched reference mole and the unmatched moving mole
    // Landmark pairs expected afterwards: the five corners, plus one when the two moles join
    // within five pixels.
    size_t landmarks;
    // Mole entries expected: one when the moles pair as a mole, two when they stay apart as a new
    // and a gone mole.
    size_t moles;
};

class CompletionRadiusTest : public testing::TestWithParam<RadiusCase> {};

TEST_P(CompletionRadiusTest, PairsWithinFivePixelsAsLandmarksAndFifteenAsMoles) {
    const RadiusCase& c = GetParam();
    CompletionScene scene;
    scene.addCornerLandmarks();
    // The reference mole sits between the corner landmarks, and the moving one is moved right by
    // the case's offset.
    scene.unmatchedRef.push_back(scene.addReference({150, 120}));
    scene.unmatchedMov.push_back(scene.addMoving({150 + c.offset, 120}));

    // 1 means unmatched moles were left for the completion work.
    EXPECT_EQ(scene.complete(), 1);
    EXPECT_EQ(scene.matchedRef.size(), c.landmarks);
    EXPECT_EQ(scene.engine.landmarksScores.size(), c.landmarks);
    EXPECT_EQ(scene.engine.molesScores.size(), c.moles);
    EXPECT_EQ(scene.engine.xRefMoles.size(), c.moles);
    // Every landmark and every mole entry has one score.
    EXPECT_EQ(scene.engine.scores.size(), c.landmarks + c.moles);
    // Identical moles on identical skin: nothing changed.
    for (double value : scene.engine.landmarksChangeValues) {
        EXPECT_EQ(value, 0.0);
    }
}

// The boundaries lie between 4 and 6 pixels for landmarks and between 14 and 16 for moles.
INSTANTIATE_TEST_SUITE_P(Offsets, CompletionRadiusTest,
                         testing::Values(RadiusCase{4.0f, 6, 0}, RadiusCase{6.0f, 5, 1},
                                         RadiusCase{14.0f, 5, 1},
                                         RadiusCase{16.0f, 5, 2})); // one new, one gone

TEST(MatchCompletionTest, NewAndGoneMolesGetPredictedPartners) {
    CompletionScene scene;
    scene.addCornerLandmarks();
    scene.unmatchedRef.push_back(scene.addReference({100, 100}, 3, 0.8f));
    // 100 pixels apart, far beyond both radii, so each mole stays on its own side.
    scene.unmatchedMov.push_back(scene.addMoving({200, 120}, 4, 0.6f));
    ASSERT_EQ(scene.complete(), 1);

    const MoleMatching& e = scene.engine;
    ASSERT_EQ(e.xRefMoles.size(), 2u);
    // The new mole first: its reference side is predicted where it would be (identity here).
    EXPECT_NEAR(e.xRefMoles[0] * kSide, 200, 0.05);
    EXPECT_NEAR(e.yRefMoles[0] * kSide, 120, 0.05);
    // The predicted reference side was never seen, so it scores 0.
    EXPECT_EQ(e.refMolesScores[0], 0.0f);
    EXPECT_GT(e.movMolesScores[0], 0.0f);
    // The gone mole: its moving side is predicted, its moving score 0.
    EXPECT_NEAR(e.xMovMoles[1] * kSide, 100, 0.05);
    EXPECT_EQ(e.movMolesScores[1], 0.0f);
    EXPECT_GT(e.refMolesScores[1], 0.0f);
    // A mole seen on one side only changed the most.
    for (double value : e.landmarksChangeValues) {
        // Landmarks are identical pairs, so any change they carry stays below that of a mole seen
        // on one side only.
        EXPECT_LT(value, e.molesChangeValues[0]);
    }
}

TEST(MatchCompletionTest, AGrownMoleCarriesTheLargestChange) {
    CompletionScene scene;
    scene.addLandmark({60, 60}, {60, 60});
    scene.addLandmark({200, 80}, {200, 80}, 3);
    scene.addLandmark({120, 220}, {120, 220});
    scene.matchedRef.push_back(scene.addReference({240, 240}, 3));
    // Half-width 6 against 3: a side of 12 pixels instead of 6, so only this pair differs in size.
    scene.matchedMov.push_back(scene.addMoving({240, 240}, 6));
    // Every mole is already paired, so completion returns -1.
    EXPECT_EQ(scene.complete(), -1); // nothing left unmatched: no spline work

    const auto& values = scene.engine.landmarksChangeValues;
    // The three landmarks and the hand-matched pair, in the order they were added.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0], 0.0);
    EXPECT_EQ(values[2], 0.0);
    EXPECT_EQ(values[1], 0.0);
    // Area and diameter normalise to 1 (the colour weights add at most 0.15).
    EXPECT_GE(values[3], 0.85 - 1e-9);
}

TEST(MatchCompletionTest, ASinglePairNormalisesToZero) {
    CompletionScene scene;
    // One pair, moved by (10, 4) pixels.
    scene.addLandmark({100, 100}, {110, 104});
    EXPECT_EQ(scene.complete(), -1);
    // With a single pair every normalised score comes out 0 rather than taking the move into
    // account.
    EXPECT_EQ(scene.engine.landmarksScores, std::vector<float>{0.0f});
    EXPECT_EQ(scene.engine.refLandmarksScores, std::vector<float>{0.0f});
    EXPECT_EQ(scene.engine.landmarksChangeValues, std::vector<double>{0.0});
    EXPECT_TRUE(scene.engine.molesScores.empty());
}

TEST(MatchCompletionTest, ChangesOfANewMoleAreMeasuredAgainstItsOwnEllipse) {
    CompletionScene scene;
    MoleMatching& e = scene.engine;
    // The reference side is an empty contour; the mole is compared with the colour inside this
    // ellipse on the reference image.
    const cv::RotatedRect box({120, 130}, {10, 6}, 30);
    e.refImage_adjusted = cv::Mat(kSide, kSide, CV_8UC3, kSkin);
    cv::ellipse(e.refImage_adjusted, box, cv::Scalar(50, 80, 110), -1, cv::LINE_8);
    const Contour mole = squareAround({200, 200}, 4);
    // Draws into the processed moving image, which the scene shares with the moving original.
    cv::drawContours(e.movingImageProcessed, ContourList{mole}, 0, cv::Scalar(60, 70, 90), -1);

    // For a new mole the size changes equal the moving mole's own box.
    e.measureChanges({}, mole, box);
    const cv::RotatedRect own = cv::minAreaRect(mole);
    EXPECT_DOUBLE_EQ(e.area_changes.back(), own.size.area());
    EXPECT_DOUBLE_EQ(e.diam_changes.back(), std::max(own.size.width, own.size.height));
    // The changes are per-channel differences from the ellipse colour: |60-50| = 10, |70-80| = 10
    // and |90-110| = 20.
    EXPECT_NEAR(e.blue_changes.back(), 10, 1e-9);
    EXPECT_NEAR(e.green_changes.back(), 10, 1e-9);
    EXPECT_NEAR(e.red_changes.back(), 20, 1e-9);
}

TEST(MatchCompletionTest, ChangesOfAGoneMoleAreMeasuredAgainstItsOwnEllipse) {
    CompletionScene scene;
    MoleMatching& e = scene.engine;
    const Contour mole = squareAround({80, 80}, 5);
    e.refImage_adjusted = cv::Mat(kSide, kSide, CV_8UC3, kSkin);
    cv::drawContours(e.refImage_adjusted, ContourList{mole}, 0, cv::Scalar(40, 40, 40), -1);
    cv::RotatedRect box = cv::minAreaRect(mole);
    // The box is moved onto plain skin, where the gone mole would now be.
    box.center = {150, 160};

    // With the moving contour empty, the sizes are those of the box itself.
    e.measureChanges(mole, {}, box);
    EXPECT_DOUBLE_EQ(e.area_changes.back(), box.size.area());
    EXPECT_DOUBLE_EQ(e.diam_changes.back(), std::max(box.size.width, box.size.height));
    EXPECT_NEAR(e.blue_changes.back(), 160, 1e-9); // skin where the mole would be
}

TEST(MatchCompletionTest, ColourMatchingMapsTheReferenceOntoTheMovingLevels) {
    CompletionScene scene;
    MoleMatching& e = scene.engine;
    cv::Mat gradient(kSide, kSide, CV_8UC3);
    for (int y = 0; y < kSide; ++y) {
        gradient.row(y).setTo(cv::Scalar(40 + y / 3, 60 + y / 4, 30 + y / 2));
    }
    e.refImageProcessed = gradient;
    e.movingImageProcessed = gradient.clone();
    // Identical gradients map every level onto itself.
    e.matchColours();
    EXPECT_EQ(cv::norm(e.refImage_adjusted, gradient, cv::NORM_INF), 0.0);

    // A shift of 20 on every channel is carried over exactly, since no level here saturates.
    e.movingImageProcessed = gradient + cv::Scalar(20, 20, 20);
    e.matchColours();
    EXPECT_EQ(cv::norm(e.refImage_adjusted, gradient + cv::Scalar(20, 20, 20), cv::NORM_INF), 0.0);

    // No moving body at all: levels without a partner take the last one chosen, not garbage.
    e.movImageBodyMask = cv::Mat::zeros(kSide, kSide, CV_8UC1);
    e.matchColours();
    // With no moving body pixel counted, every level ends as 0.
    EXPECT_EQ(cv::countNonZero(e.refImage_adjusted.reshape(1)), 0);
}

// Landmarks of a pure shift by (10, 5) pixels on 200 by 200 photographs.
MoleMatching shiftedLandmarks(int count) {
    // Reference landmarks divided by 200; moving ones add 10 and 5 pixels first. count may be 0 to
    // 5.
    const cv::Mat blank(200, 200, CV_8UC3, kSkin);
    MoleMatching e(blank, blank.clone());
    const cv::Point2f points[] = {{40, 40}, {160, 40}, {40, 160}, {160, 160}, {100, 90}};
    for (int k = 0; k < count; ++k) {
        e.xRefLandmarks.push_back(points[k].x / 200);
        e.yRefLandmarks.push_back(points[k].y / 200);
        e.xMovLandmarks.push_back((points[k].x + 10) / 200);
        e.yMovLandmarks.push_back((points[k].y + 5) / 200);
    }
    return e;
}

TEST(MatchCompletionTest, TransferPointCarriesPointsBothWaysAndTracksTheDirection) {
    MoleMatching e = shiftedLandmarks(5);
    // The -1s mark the side to be found; the moving point is (100, 100) in pixels.
    float x1 = -1, y1 = -1, x2 = 0.5f, y2 = 0.5f;
    // (100, 100) minus the (10, 5) shift gives (90, 95) on the reference.
    e.transferPoint(x1, y1, x2, y2);
    EXPECT_NEAR(x1 * 200, 90, 0.05);
    EXPECT_NEAR(y1 * 200, 95, 0.05);
    EXPECT_TRUE(e.forward_coeff_set);
    EXPECT_FALSE(e.backward_coeff_set);

    // Reference point (50, 50) in pixels, sought on the moving side.
    x1 = 0.25f, y1 = 0.25f, x2 = -1, y2 = -1;
    // (50, 50) plus the shift gives (60, 55); the backward coefficients replace the forward ones,
    // so only one direction stays set.
    e.transferPoint(x1, y1, x2, y2);
    EXPECT_NEAR(x2 * 200, 60, 0.05);
    EXPECT_NEAR(y2 * 200, 55, 0.05);
    EXPECT_TRUE(e.backward_coeff_set);
    EXPECT_FALSE(e.forward_coeff_set);

    // A point that lands outside the other photograph keeps its -1s.
    x1 = 0.99f, y1 = 0.5f, x2 = -1, y2 = -1;
    testing::internal::CaptureStdout();
    // 0.99 × 200 + 10 = 208 pixels, past the 200-pixel width, so a message is printed and the -1s
    // stay.
    e.transferPoint(x1, y1, x2, y2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No corresponding moles found\n");
    EXPECT_EQ(x2, -1);
    EXPECT_EQ(y2, -1);
}

TEST(MatchCompletionTest, TransferPointWithoutLandmarksLeavesThePointAlone) {
    MoleMatching e = shiftedLandmarks(0);
    float x1 = -1, y1 = -1, x2 = 0.5f, y2 = 0.5f;
    testing::internal::CaptureStdout();
    // No landmarks give no mapping, so the unknown side keeps its -1s.
    e.transferPoint(x1, y1, x2, y2);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(x1, -1);
    EXPECT_EQ(y1, -1);
}

TEST(MatchCompletionTest, WarpImagesNeedsThreeLandmarksAndClearsTheDirection) {
    cv::Mat a(200, 200, CV_8UC3, kSkin), b = a.clone(), c = a.clone();
    MoleMatching few = shiftedLandmarks(2);
    // Two landmarks are fewer than the three needed, so nothing is warped.
    EXPECT_EQ(few.warpImages(a, b, c), -1);

    MoleMatching e = shiftedLandmarks(5);
    float x1 = -1, y1 = -1, x2 = 0.5f, y2 = 0.5f;
    e.transferPoint(x1, y1, x2, y2);
    ASSERT_TRUE(e.forward_coeff_set);
    cv::circle(a, {100, 100}, 6, cv::Scalar(0, 0, 0), -1);
    const cv::Mat before = a.clone();
    // Returns 1 and clears both coefficient flags.
    EXPECT_EQ(e.warpImages(a, b, c), 1);
    EXPECT_FALSE(e.forward_coeff_set);
    EXPECT_FALSE(e.backward_coeff_set);
    EXPECT_EQ(a.size(), before.size());
    // The first image is rewritten in place at the same size, so its pixels differ from the copy.
    EXPECT_GT(cv::norm(a, before, cv::NORM_L1), 0.0);
}

// Two reference moles either side of one moving mole that detection missed: local re-detection
// finds that mole for the first, and must not hand it to the second as well.
TEST(MatchCompletionTest, ARedetectedMoleJoinsOnePairOnly) {
    // The scene holds five corner landmarks, two reference moles four pixels either side of (150,
    // 120), and one far moving mole.
    CompletionScene scene;
    scene.addCornerLandmarks();
    const cv::Point2f left(146, 120);
    const cv::Point2f right(154, 120);
    scene.unmatchedRef.push_back(scene.addReference(left, 3));
    scene.unmatchedRef.push_back(scene.addReference(right, 3));
    scene.unmatchedMov.push_back(scene.addMoving({60, 150})); // far from both, not drawn
    const Contour missed = squareAround({150, 120}, 2);
    // The missed mole exists only in the processed moving image; it is absent from the moving
    // contours.
    cv::drawContours(scene.engine.movingImageProcessed, ContourList{missed}, 0,
                     cv::Scalar(60, 60, 60), -1);
    scene.complete();

    int pairedWithMissed = 0;
    // Counts the matched moving positions within 1.5 pixels of the missed mole.
    for (size_t k = 0; k < scene.matchedMov.size(); ++k) {
        pairedWithMissed += cv::norm(scene.matchedMov[k] - cv::Point2f(150, 120)) < 1.5 ? 1 : 0;
    }
    EXPECT_EQ(pairedWithMissed, 1);
    // Five corners plus the one re-detected pair.
    EXPECT_EQ(scene.matchedRef.size(), 6u);
    // The other reference mole is left on its own: gone.
    ASSERT_EQ(scene.engine.molePairKinds.size(), 2u);
    // The far moving mole without a partner comes first as new, then the reference mole left over
    // as gone.
    EXPECT_EQ(scene.engine.molePairKinds[0], MoleMatching::MolePairKind::New);
    EXPECT_EQ(scene.engine.molePairKinds[1], MoleMatching::MolePairKind::Gone);
}

} // namespace
} // namespace cutivo
