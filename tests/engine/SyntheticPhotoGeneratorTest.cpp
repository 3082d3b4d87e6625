/*
 * Checks the synthetic photograph generator and the test helpers that score matching runs against
 * its ground truth. The scene tests check that every mole lies on both body masks and that the
 * body covers a plausible share of the image. Other tests change one option at a time from the
 * same small base options and compare the result with the plain output, for new and gone moles,
 * hairs and shadows. Hand-built truths check MatchAccuracy's counts at two tolerances.
 * AccuracyReport is checked for its intersection-over-union overlap and for the wording of its
 * limits text.
 */
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "engine/testing/AccuracyReport.h"
#include "engine/testing/MatchAccuracy.h"
#include "engine/testing/SyntheticPhotoGenerator.h"

namespace cutivo {
namespace {

// A 400 by 600 pair with 12 moles and seed 3. Callers change single fields of it.
SyntheticPhotoOptions smallOptions(SceneKind scene) {
    SyntheticPhotoOptions options;
    options.width = 400;
    options.height = 600;
    options.moleCount = 12;
    options.scene = scene;
    options.seed = 3;
    return options;
}

// Counts moles by presence flags: true, true is in both photographs; false, true is new; true,
// false is gone.
int count(const std::vector<SyntheticMole>& moles, bool inReference, bool inMoving) {
    return static_cast<int>(std::count_if(moles.begin(), moles.end(), [&](const SyntheticMole& m) {
        return m.inReference == inReference && m.inMoving == inMoving;
    }));
}

struct SceneCase {
    const char* name;
    SceneKind scene;
    bool middleOnBody; // whether the middle of the photograph shows the body
};

class SceneKindTest : public testing::TestWithParam<SceneCase> {};

// Each mole's float position is cast to an integer Point to index the masks, where 255 marks the
// body. With moleCount 12 the test expects 13 truth entries.
TEST_P(SceneKindTest, MolesLieOnTheBodyItsMaskShows) {
    const SyntheticPhotoPair pair =
        SyntheticPhotoGenerator(smallOptions(GetParam().scene)).generate();
    ASSERT_EQ(pair.referenceBody.size(), pair.reference.size());
    ASSERT_EQ(pair.movingBody.size(), pair.moving.size());
    EXPECT_EQ(pair.moles.size(), 13u);
    for (const SyntheticMole& mole : pair.moles) {
        EXPECT_EQ(pair.referenceBody.at<uchar>(cv::Point(mole.reference)), 255);
        EXPECT_EQ(pair.movingBody.at<uchar>(cv::Point(mole.moving)), 255);
    }
    // The middle pixel separates the scenes: the two-leg scene leaves it off the body, all others
    // put it on the body.
    const cv::Point middle(pair.reference.cols / 2, pair.reference.rows / 2);
    EXPECT_EQ(pair.referenceBody.at<uchar>(middle) != 0, GetParam().middleOnBody);
    // Limbs are narrower than a torso.
    const double share = cv::countNonZero(pair.referenceBody) / double(pair.referenceBody.total());
    EXPECT_LT(share, GetParam().scene == SceneKind::Torso ? 0.8 : 0.55);
    EXPECT_GT(share, 0.15);
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneKindTest,
                         testing::Values(SceneCase{"torso", SceneKind::Torso, true},
                                         SceneCase{"arm", SceneKind::Arm, true},
                                         SceneCase{"leg", SceneKind::Leg, true},
                                         SceneCase{"two_legs", SceneKind::TwoLegs, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SyntheticPhotoGeneratorTest, NewAndGoneMolesAreAsAskedAndKeptInTheTruth) {
    // For example, 3 new and 2 gone out of 12 must give 3 moles only in the moving photograph, 2
    // only in the reference and 10 in both.
    for (auto [newMoles, goneMoles] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{3, 2}}) {
        SyntheticPhotoOptions options = smallOptions(SceneKind::Torso);
        options.newMoles = newMoles;
        options.goneMoles = goneMoles;
        const SyntheticPhotoPair pair = SyntheticPhotoGenerator(options).generate();
        EXPECT_EQ(count(pair.moles, false, true), newMoles);
        EXPECT_EQ(count(pair.moles, true, false), goneMoles);
        EXPECT_EQ(count(pair.moles, true, true), options.moleCount - goneMoles);
    }
}

TEST(SyntheticPhotoGeneratorTest, HairsCrossMolesAndHardShadowsDarkenABandOfTheBody) {
    const SyntheticPhotoOptions plain = smallOptions(SceneKind::Torso);
    const SyntheticPhotoPair clean = SyntheticPhotoGenerator(plain).generate();

    SyntheticPhotoOptions hairy = plain;
    hairy.hairAcrossMoles = true;
    const SyntheticPhotoPair withHair = SyntheticPhotoGenerator(hairy).generate();
    int crossed = 0;
    for (size_t i = 0; i < clean.moles.size(); ++i) {
        // A hair across a mole darkens pixels in the ring just outside it.
        cv::Mat ring = cv::Mat::zeros(clean.reference.size(), CV_8UC1);
        cv::circle(ring, cv::Point(clean.moles[i].reference),
                   static_cast<int>(clean.moles[i].radius) + 6, cv::Scalar(255), 4);
        cv::Mat difference;
        cv::absdiff(clean.reference, withHair.reference, difference);
        cv::cvtColor(difference, difference, cv::COLOR_BGR2GRAY);
        crossed += cv::countNonZero((difference > 40) & ring) > 0 ? 1 : 0;
    }
    EXPECT_GT(crossed, 0);

    SyntheticPhotoOptions shaded = plain;
    shaded.hardShadows = true;
    const SyntheticPhotoPair withShadow = SyntheticPhotoGenerator(shaded).generate();
    // Each channel is 255 where the shadowed pixel is more than 25 darker. Grey conversion then
    // makes any such channel nonzero, so the count covers pixels darker in at least one channel.
    cv::Mat darker = (withShadow.reference < clean.reference - cv::Scalar(25, 25, 25));
    cv::cvtColor(darker, darker, cv::COLOR_BGR2GRAY);
    // A band of the body in shadow, far more than the moles' own area.
    EXPECT_GT(cv::countNonZero(darker), 10000);
    // Shadows change pixels only; the truth keeps the same number of moles.
    EXPECT_EQ(clean.moles.size(), withShadow.moles.size());
}

TEST(MatchAccuracyTest, ScoresPairsNewAndGoneMolesAtTheTolerance) {
    SyntheticPhotoPair truth;
    truth.reference = cv::Mat(100, 200, CV_8UC3);
    truth.moving = cv::Mat(100, 200, CV_8UC3);
    // The moles lie in a 200 by 100 image: two are in both photographs, the third is new (only in
    // the moving one) and the fourth is gone.
    truth.moles = {{{20, 20}, {22, 21}, true, true, false, 3},
                   {{60, 40}, {63, 41}, true, true, false, 3},
                   {{100, 50}, {104, 52}, false, true, false, 3},
                   {{150, 80}, {152, 82}, true, false, false, 3}};
    // Normalises pixels by the image's 200 by 100 size. The third field, 0.5, is the same for
    // every tuple.
    const auto tuple = [](cv::Point2f p) { return MoleDetectionTuple{p.x / 200, p.y / 100, 0.5f}; };
    // Index 0 holds reference positions and index 1 holds moving positions, aligned pair by pair.
    MoleDetectionMacWrapper::TupleArrays result;
    // Right, right within 3 pixels, the new mole, and one pair naming two different moles.
    for (auto [ref, mov] : {std::pair{cv::Point2f(20, 20), cv::Point2f(22, 21)},
                            std::pair{cv::Point2f(100, 52), cv::Point2f(106, 53)},
                            std::pair{cv::Point2f(60, 40), cv::Point2f(104, 52)}}) {
        result[0].push_back(tuple(ref));
        result[1].push_back(tuple(mov));
    }
    // At a tolerance of 3 the new mole's pair is off by 2 in the reference and by about 2.24 in
    // the moving photograph, so it counts. The third pair joins mole 1's reference to the new
    // mole, so it does not. That gives 2 correct out of 3 returned.
    const MatchAccuracy accuracy = MatchAccuracy::evaluate(result, truth, 3.0);
    EXPECT_EQ(accuracy.returnedPairs, 3);
    EXPECT_EQ(accuracy.correctPairs, 2);
    EXPECT_EQ(accuracy.truePairs, 2);
    EXPECT_EQ(accuracy.foundPairs, 1);
    EXPECT_EQ(accuracy.newMoles, 1);
    EXPECT_EQ(accuracy.newFound, 1);
    EXPECT_EQ(accuracy.goneMoles, 1);
    EXPECT_EQ(accuracy.goneFound, 0);
    // Within a pixel only the exact pair holds.
    const MatchAccuracy strict = MatchAccuracy::evaluate(result, truth, 1.0);
    EXPECT_EQ(strict.correctPairs, 1);
    EXPECT_EQ(strict.newFound, 0);
}

TEST(AccuracyReportTest, BodyOverlapIsIntersectionOverUnion) {
    cv::Mat a = cv::Mat::zeros(10, 10, CV_8UC1);
    cv::Mat b = a.clone();
    // a covers columns 0 to 5 (60 pixels) and b covers columns 3 to 9 (70), set to 1 so that any
    // nonzero value counts. They share 30 pixels, and their union is 100.
    a(cv::Rect(0, 0, 6, 10)).setTo(255);
    b(cv::Rect(3, 0, 7, 10)).setTo(1);
    EXPECT_DOUBLE_EQ(AccuracyReport::overlap(a, b), 30.0 / 100.0);
    EXPECT_DOUBLE_EQ(AccuracyReport::overlap(a, a), 1.0);
    // Two empty masks, or an empty Mat, give an overlap of 0 rather than a division by zero.
    EXPECT_DOUBLE_EQ(AccuracyReport::overlap(cv::Mat::zeros(10, 10, CV_8UC1), a * 0), 0.0);
    EXPECT_DOUBLE_EQ(AccuracyReport::overlap(a, cv::Mat()), 0.0);
}

TEST(AccuracyReportTest, LimitsNameMissedBodiesAndLostMoles) {
    // The torso cell, with 9 of 10 moles detected and 0 of 4 missed bodies, must not be named. The
    // legs cell, with 4 of 4 missed bodies and 0 of 10 detected, must be named for both limits,
    // with the ratio printed to two decimals.
    AccuracyReport::Cell fine{"torso", "easy", 2, {}, 0.95, 0, 4};
    fine.accuracy.shownMoles = 10;
    fine.accuracy.detectedMoles = 9;
    AccuracyReport::Cell legs{"two legs", "easy", 2, {}, 0.5, 4, 4};
    legs.accuracy.shownMoles = 10;
    legs.accuracy.detectedMoles = 0;
    const std::string text = AccuracyReport::limits({fine, legs});
    EXPECT_EQ(text.find("torso"), std::string::npos);
    EXPECT_NE(text.find("two legs, easy: the body mask missed the body in 4 of 4"),
              std::string::npos);
    EXPECT_NE(text.find("two legs, easy: the detector found 0.00 (0/10)"), std::string::npos);
}

} // namespace
} // namespace cutivo
