/*
 * Tests the wrapper around the mole-matching engine. addXCoord copies three value lists into
 * preallocated tuples. findMolesForImage returns a reference array and a moving array of tuples,
 * and the test reads the wrapper's public wrapped engine to tie their length to its landmark and
 * mole lists. smallPair builds a seeded 400×600 synthetic pair with 25 moles, so every run sees
 * the same images.
 */
#include <gtest/gtest.h>

#include "engine/MoleDetectionMacWrapper.h"
#include "engine/testing/SyntheticPhotoGenerator.h"

namespace cutivo {
namespace {

SyntheticPhotoPair smallPair(std::uint32_t seed) {
    SyntheticPhotoOptions options;
    options.width = 400;
    options.height = 600;
    options.moleCount = 25;
    options.seed = seed;
    return SyntheticPhotoGenerator(options).generate();
}

TEST(MoleDetectionMacWrapperTest, AddXCoordStopsAtTheShorterOfListAndArray) {
    std::vector<MoleDetectionTuple> tuples(3);
    // Four x values, two y values and one score meet three tuples: x fills all three and its
    // fourth value is dropped, y fills two, the score fills one, and the untouched fields are
    // expected to stay 0.
    MoleDetectionMacWrapper::addXCoord({0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f}, {0.9f}, tuples);
    EXPECT_EQ(tuples[2].xPoint, 0.3f);
    EXPECT_EQ(tuples[1].yPoint, 0.6f);
    EXPECT_EQ(tuples[2].yPoint, 0.0f);
    EXPECT_EQ(tuples[0].score, 0.9f);
    EXPECT_EQ(tuples[1].score, 0.0f);
}

TEST(MoleDetectionMacWrapperTest, NoMolesOrNoImagesGiveTwoEmptyArrays) {
    const cv::Mat skin(300, 200, CV_8UC3, cv::Scalar(150, 170, 210));
    MoleDetectionMacWrapper wrapper;
    auto result = wrapper.findMolesForImage(skin, skin);
    EXPECT_TRUE(result[0].empty());
    EXPECT_TRUE(result[1].empty());
    // Empty images on both sides still yield two arrays, both empty.
    result = wrapper.findMolesForImage(cv::Mat(), cv::Mat());
    EXPECT_TRUE(result[0].empty());
    EXPECT_TRUE(result[1].empty());
    result = wrapper.findMolesForImage(smallPair(1).reference, cv::Mat());
    EXPECT_TRUE(result[1].empty());
}

TEST(MoleDetectionMacWrapperTest, ArraysAreSortedByScoreAndPairedByIndex) {
    const SyntheticPhotoPair pair = smallPair(2);
    MoleDetectionMacWrapper wrapper;
    const auto result = wrapper.findMolesForImage(pair.reference, pair.moving);
    ASSERT_GE(result[0].size(), 10u);
    ASSERT_EQ(result[0].size(), result[1].size());
    // The best tuple scores exactly 1, and each later tuple scores no more than the one before it;
    // the reference and moving tuples at one index share a score.
    EXPECT_EQ(result[0].front().score, 1.0f);
    for (size_t i = 0; i < result[0].size(); ++i) {
        EXPECT_EQ(result[0][i].score, result[1][i].score);
        if (i > 0) {
            EXPECT_LE(result[0][i].score, result[0][i - 1].score);
        }
        for (const auto& tuple : {result[0][i], result[1][i]}) {
            // Coordinates are fractions of the image size, strictly between 0 and 1.
            EXPECT_GT(tuple.xPoint, 0.0f);
            EXPECT_LT(tuple.xPoint, 1.0f);
            EXPECT_GT(tuple.yPoint, 0.0f);
            EXPECT_LT(tuple.yPoint, 1.0f);
        }
    }
    const MoleMatching& engine = wrapper.wrapped;
    // Each tuple is one landmark or one mole of the engine, so the array length is their sum.
    EXPECT_EQ(result[0].size(), engine.xRefLandmarks.size() + engine.xRefMoles.size());
    EXPECT_EQ(engine.landmarksScores.size(), engine.xRefLandmarks.size());
    EXPECT_EQ(engine.points1.size(), engine.contours1.size());
    EXPECT_EQ(engine.points1Scores.size(), engine.contours1.size());
}

TEST(MoleDetectionMacWrapperTest, RunningTheSameEngineTwiceGivesTheSameResult) {
    const SyntheticPhotoPair pair = smallPair(3);
    MoleMatching engine(pair.reference, pair.moving);
    engine.runMatching();
    // The copy keeps the first run's lists, so a second run that appended to them instead of
    // replacing them would fail these comparisons.
    const MoleMatching first = engine;
    engine.runMatching();
    EXPECT_EQ(engine.points1, first.points1);
    EXPECT_EQ(engine.xRefLandmarks, first.xRefLandmarks);
    EXPECT_EQ(engine.xMovMoles, first.xMovMoles);
    EXPECT_EQ(engine.scores, first.scores);
    EXPECT_EQ(engine.landmarksChangeValues, first.landmarksChangeValues);
}

} // namespace
} // namespace cutivo
