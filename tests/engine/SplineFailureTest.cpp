// Landmarks that cannot carry a thin-plate spline (too few, on one line, along a thin limb) end
// completion on its failure path, never with every prediction at the origin; OpenCV failures
// stay inside the engine; a later run never uses an earlier run's spline.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "CompletionScene.h"
#include "engine/EngineLog.h"
#include "engine/MoleMatching.h"
#include "engine/testing/SyntheticPhotoGenerator.h"

namespace cutivo {
namespace {
using namespace completion_scene;

// Each case becomes one instantiation of the suite below, and its name becomes the test name's
// suffix. The points are pixel positions that the tests place at the same spot in both
// photographs.
struct LandmarkCase {
    const char* name;
    std::vector<cv::Point2f> points;
};

// Holds no state of its own. Each test reads its landmark set from GetParam().
class DegenerateLandmarksTest : public testing::TestWithParam<LandmarkCase> {};

// Compares exactly with zero, because a prediction that collapsed to the origin would land on
// exactly 0,0.
bool atOrigin(float x, float y) {
    return x == 0.0f && y == 0.0f;
}

// Every landmark pairs with itself, so the spline would be the identity if it could be built. One
// unmatched reference mole and two moving candidates give completion something to predict, and
// that forces it to need the spline.
TEST_P(DegenerateLandmarksTest, CompletionFailsInsteadOfPredictingTheOrigin) {
    CompletionScene scene;
    for (cv::Point2f p : GetParam().points) {
        scene.addLandmark(p, p);
    }
    scene.unmatchedRef.push_back(scene.addReference({200, 60}));
    scene.unmatchedMov.push_back(scene.addMoving({90, 230}));
    scene.unmatchedMov.push_back(scene.addMoving({230, 240}));
    EXPECT_EQ(scene.complete(), -1);

    const MoleMatching& e = scene.engine;
    // The matched lists hold the landmarks and nothing else, so completion added no pair.
    EXPECT_EQ(scene.matchedRef.size(), GetParam().points.size());
    for (size_t i = 0; i < e.xRefMoles.size(); ++i) {
        EXPECT_FALSE(atOrigin(e.xRefMoles[i], e.yRefMoles[i]));
        EXPECT_FALSE(atOrigin(e.xMovMoles[i], e.yMovMoles[i]));
    }
    // Nothing could be predicted, so nothing was invented.
    EXPECT_TRUE(e.xRefMoles.empty());
    // One score is kept per landmark even though completion failed.
    EXPECT_EQ(e.landmarksScores.size(), GetParam().points.size());
}

// Landmarks go straight into the engine as pixels divided by kSide, without running detection.
// Only the spline's handling of them is under test.
TEST_P(DegenerateLandmarksTest, WarpingAndTransferFailAndLeaveTheirInputsAlone) {
    const cv::Mat blank(kSide, kSide, CV_8UC3, kSkin);
    MoleMatching e(blank, blank.clone());
    for (cv::Point2f p : GetParam().points) {
        e.xRefLandmarks.push_back(p.x / kSide);
        e.yRefLandmarks.push_back(p.y / kSide);
        e.xMovLandmarks.push_back(p.x / kSide);
        e.yMovLandmarks.push_back(p.y / kSide);
    }
    // b and c start as copies of a, and before is a snapshot of a. A NORM_INF distance of zero
    // afterwards means that no pixel of a or c was written.
    cv::Mat a = blank.clone();
    cv::circle(a, {150, 150}, 20, cv::Scalar(10, 20, 30), -1);
    cv::Mat b = a.clone();
    cv::Mat c = a.clone();
    const cv::Mat before = a.clone();
    EXPECT_EQ(e.warpImages(a, b, c), -1);
    EXPECT_EQ(cv::norm(a, before, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(c, before, cv::NORM_INF), 0.0);

    // x1 and y1 are outputs seeded with -1 so that any write shows. x2 and y2 are the input point
    // at the image centre in normalised coordinates.
    float x1 = -1, y1 = -1, x2 = 0.5f, y2 = 0.5f;
    testing::internal::CaptureStdout();
    e.transferPoint(x1, y1, x2, y2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No corresponding moles found\n");
    EXPECT_EQ(x1, -1);
    EXPECT_EQ(y1, -1);
    // After the failure no forward spline coefficients are left marked as set.
    EXPECT_FALSE(e.forward_coeff_set);
}

// The cases cover too few landmarks (one, two), exactly collinear ones (three, five) and a nearly
// collinear set within a pixel of x = 149.
INSTANTIATE_TEST_SUITE_P(
    Sets, DegenerateLandmarksTest,
    testing::Values(LandmarkCase{"one", {{100, 100}}}, LandmarkCase{"two", {{60, 60}, {240, 220}}},
                    LandmarkCase{"three_collinear", {{50, 50}, {150, 150}, {250, 250}}},
                    LandmarkCase{"five_collinear",
                                 {{150, 20}, {150, 80}, {150, 140}, {150, 200}, {150, 280}}},
                    // Moles down the middle of a thin limb, less than a pixel off one line.
                    LandmarkCase{"thin_limb",
                                 {{148.6f, 30},
                                  {149.4f, 75},
                                  {148.9f, 130},
                                  {149.6f, 170},
                                  {149.1f, 215},
                                  {148.7f, 260}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The sink lambda captures lines by reference, so it is reset at the end before lines is read and
// before it goes out of scope.
TEST(SplineFailureTest, OpenCvFailuresAreLoggedAndGiveEmptyResults) {
    std::vector<std::string> lines;
    EngineLog::setSink([&lines](const std::string& line) { lines.push_back(line); });

    // A three-dimensional matrix is no photograph.
    const int sizes[] = {4, 4, 4};
    const cv::Mat cube(3, sizes, CV_8UC1, cv::Scalar(0));
    MoleMatching e(cube, cube);
    // EXPECT_NO_THROW checks that runMatching catches the OpenCV error itself and reports -1
    // rather than letting it escape.
    EXPECT_NO_THROW(EXPECT_EQ(e.runMatching(), -1));
    EXPECT_TRUE(e.xRefLandmarks.empty());
    EXPECT_TRUE(e.scores.empty());

    const cv::Mat blank(kSide, kSide, CV_8UC3, kSkin);
    MoleMatching warp(blank, blank.clone());
    // Four landmarks near the corners, with the moving side shifted 3 pixels right, give a spline
    // that can be solved. The failure therefore comes only from the cube passed as the second
    // image.
    for (cv::Point2f p :
         {cv::Point2f(40, 40), cv::Point2f(260, 50), cv::Point2f(60, 250), cv::Point2f(250, 240)}) {
        warp.xRefLandmarks.push_back(p.x / kSide);
        warp.yRefLandmarks.push_back(p.y / kSide);
        warp.xMovLandmarks.push_back((p.x + 3) / kSide);
        warp.yMovLandmarks.push_back(p.y / kSide);
    }
    cv::Mat first = blank.clone();
    cv::Mat second = cube.clone();
    cv::Mat third = blank.clone();
    EXPECT_NO_THROW(EXPECT_EQ(warp.warpImages(first, second, third), -1));
    EXPECT_EQ(cv::norm(first, blank, cv::NORM_INF), 0.0); // untouched, not half warped
    EngineLog::setSink({});

    // Exactly two lines means one per failure. rfind(prefix, 0) == 0 tests that the line starts
    // with the prefix.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("MyError runMatching: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("MyError warpImages: ", 0), 0u) << lines[1];
}

// Builds a 400 by 600 pair with 25 moles for a given seed and deformation.
SyntheticPhotoPair generated(std::uint32_t seed, Deformation deformation) {
    SyntheticPhotoOptions options;
    options.width = 400;
    options.height = 600;
    options.moleCount = 25;
    options.deformation = deformation;
    options.seed = seed;
    return SyntheticPhotoGenerator(options).generate();
}

// The first run leaves a spline from a Hard pair. The second run must clear both coefficient
// flags, so that the next transfer is computed from the second pair's landmarks, and the result is
// compared with a fresh engine on the same pair.
TEST(SplineFailureTest, ASecondRunTransfersPointsThroughItsOwnSpline) {
    const SyntheticPhotoPair first = generated(21, Deformation::Hard);
    const SyntheticPhotoPair second = generated(22, Deformation::Easy);
    // Seeds the output with -1 and transfers one normalised point. Stdout is captured only to keep
    // the message out of the log, and is then discarded.
    const auto transfer = [](MoleMatching& engine) {
        float x1 = -1, y1 = -1, x2 = 0.45f, y2 = 0.55f;
        testing::internal::CaptureStdout();
        engine.transferPoint(x1, y1, x2, y2);
        testing::internal::GetCapturedStdout();
        return cv::Point2f(x1, y1);
    };

    MoleMatching reused(first.reference, first.moving);
    reused.runMatching();
    const cv::Point2f fromFirst = transfer(reused);
    reused.refImage = second.reference;
    reused.movingImage = second.moving;
    reused.runMatching();
    EXPECT_FALSE(reused.forward_coeff_set);
    EXPECT_FALSE(reused.backward_coeff_set);
    const cv::Point2f fromSecond = transfer(reused);

    MoleMatching fresh(second.reference, second.moving);
    fresh.runMatching();
    const cv::Point2f expected = transfer(fresh);
    // Without this check, both sides could equal -1 and the equality below would pass with no
    // transfer at all.
    ASSERT_NE(expected.x, -1);
    // The first spline gives a different point, so reusing it could not satisfy the equality that
    // follows.
    EXPECT_NE(fromFirst, expected);
    EXPECT_EQ(fromSecond, expected);
}

} // namespace
} // namespace cutivo
