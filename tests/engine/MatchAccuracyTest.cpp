/*
 * Measures how well the full detection and matching agree with the known correspondences of
 * generated photograph pairs, for three strengths of deformation. Each case generates three 600 by
 * 900 pairs with 40 moles each. It pools the counts of returned, correct, true and found pairs,
 * then requires the pooled precision and recall to reach that case's floors.
 */
#include <cstdio>

#include <gtest/gtest.h>

#include "engine/MoleDetectionMacWrapper.h"
#include "engine/testing/MatchAccuracy.h"
#include "engine/testing/SyntheticPhotoGenerator.h"

namespace cutivo {
namespace {

// Pixels either end of a returned pair may lie from the true position.
constexpr double kTolerance = 4.0;

// One deformation strength with the lowest precision and recall it must reach.
struct AccuracyCase {
    const char* name;
    Deformation deformation;
    // The hard case allows 0.85 and 0.9 where the others need 0.9 and 0.95.
    double precisionFloor;
    double recallFloor;
};

class MatchAccuracyTest : public testing::TestWithParam<AccuracyCase> {};

TEST_P(MatchAccuracyTest, PairsAgreeWithTheTrueCorrespondences) {
    const AccuracyCase& param = GetParam();
    MatchAccuracy total;
    // Fixed seeds make every run generate the same photographs.
    for (std::uint32_t seed : {11u, 12u, 13u}) {
        SyntheticPhotoOptions options;
        options.width = 600;
        options.height = 900;
        options.moleCount = 40;
        options.deformation = param.deformation;
        options.seed = seed;
        const SyntheticPhotoPair pair = SyntheticPhotoGenerator(options).generate();
        MoleDetectionMacWrapper wrapper;
        // A returned pair counts as correct only when both its ends lie within four pixels of a
        // true correspondence.
        const MatchAccuracy accuracy = MatchAccuracy::evaluate(
            wrapper.findMolesForImage(pair.reference, pair.moving), pair, kTolerance);
        // Counts are summed rather than ratios averaged, so a seed with more pairs weighs more in
        // the pooled figures.
        total.returnedPairs += accuracy.returnedPairs;
        total.correctPairs += accuracy.correctPairs;
        total.truePairs += accuracy.truePairs;
        total.foundPairs += accuracy.foundPairs;
    }
    std::printf("[ accuracy ] %s: precision %.3f (%d/%d), recall %.3f (%d/%d)\n", param.name,
                total.precision(), total.correctPairs, total.returnedPairs, total.recall(),
                total.foundPairs, total.truePairs);
    // Stored as test properties so the figures also reach gtest's XML report.
    RecordProperty("precision", std::to_string(total.precision()));
    RecordProperty("recall", std::to_string(total.recall()));
    EXPECT_GE(total.precision(), param.precisionFloor);
    EXPECT_GE(total.recall(), param.recallFloor);
}

// Each case's name becomes the suffix of its test name, for example ".../hard".
INSTANTIATE_TEST_SUITE_P(Deformations, MatchAccuracyTest,
                         testing::Values(AccuracyCase{"easy", Deformation::Easy, 0.9, 0.95},
                                         AccuracyCase{"moderate", Deformation::Moderate, 0.9, 0.95},
                                         AccuracyCase{"hard", Deformation::Hard, 0.85, 0.9}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace cutivo
