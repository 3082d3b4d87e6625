// A mole seen in one photograph only is reported as new or gone, also when every mole of the
// other photograph found its partner.
#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include "CompletionScene.h"
#include "engine/MatchPairs.h"
#include "engine/MoleDetectionMacWrapper.h"
#include "engine/testing/MatchAccuracy.h"
#include "engine/testing/SyntheticPhotoGenerator.h"

namespace cutivo {
namespace {
using namespace completion_scene;

struct OneSidedCase {
    const char* name;
    bool inReference; // the lone mole is shown in the reference photograph (gone), else new
};

class OneSidedMoleTest : public testing::TestWithParam<OneSidedCase> {};

TEST_P(OneSidedMoleTest, IsReportedWhenEveryOtherMoleIsPaired) {
    CompletionScene scene;
    scene.addCornerLandmarks();
    const cv::Point2f lone(200, 120);
    if (GetParam().inReference) {
        scene.unmatchedRef.push_back(scene.addReference(lone));
    } else {
        scene.unmatchedMov.push_back(scene.addMoving(lone));
    }
    EXPECT_EQ(scene.complete(), 1);

    const MoleMatching& e = scene.engine;
    ASSERT_EQ(e.molePairKinds.size(), 1u);
    EXPECT_EQ(e.molePairKinds[0], GetParam().inReference ? MoleMatching::MolePairKind::Gone
                                                         : MoleMatching::MolePairKind::New);
    // Same place on both sides: the landmarks describe no movement.
    ASSERT_EQ(e.xRefMoles.size(), 1u);
    EXPECT_NEAR(e.xRefMoles[0] * kSide, lone.x, 0.05);
    EXPECT_NEAR(e.yMovMoles[0] * kSide, lone.y, 0.05);
    EXPECT_EQ((GetParam().inReference ? e.movMolesScores : e.refMolesScores)[0], 0.0f);
    EXPECT_TRUE(scene.unmatchedRef.empty());
    EXPECT_TRUE(scene.unmatchedMov.empty());
}

INSTANTIATE_TEST_SUITE_P(Sides, OneSidedMoleTest,
                         testing::Values(OneSidedCase{"new", false}, OneSidedCase{"gone", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NewAndGoneMolesTest, PairsAreLabelledWithWhatTheyAre) {
    CompletionScene scene;
    scene.addCornerLandmarks();
    scene.unmatchedRef.push_back(scene.addReference({150, 120}));
    scene.unmatchedMov.push_back(scene.addMoving({164, 120}));    // within 15 pixels: a mole pair
    scene.unmatchedMov.push_back(scene.addMoving({60, 200}));     // new
    scene.unmatchedRef.push_back(scene.addReference({240, 150})); // gone
    ASSERT_EQ(scene.complete(), 1);

    std::vector<std::string> kinds;
    for (const MatchPairs::Pair& pair : MatchPairs::of(scene.engine)) {
        kinds.push_back(pair.kind);
        EXPECT_GE(pair.change, 0.0);
        EXPECT_LE(pair.change, 1.0);
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"landmark", "landmark", "landmark", "landmark",
                                               "landmark", "mole", "new", "gone"}));
    const std::vector<MatchPairs::Pair> pairs = MatchPairs::of(scene.engine);
    EXPECT_NEAR(pairs[6].moving.x * kSide, 60, 0.05);
    EXPECT_EQ(pairs[6].referenceScore, 0.0f);
    EXPECT_NEAR(pairs[7].reference.x * kSide, 240, 0.05);
    EXPECT_EQ(pairs[7].movingScore, 0.0f);
    // A mole on one side only changed the most: its whole size is its change.
    EXPECT_DOUBLE_EQ(pairs[0].area, 0.0);
    EXPECT_DOUBLE_EQ(pairs[6].area, 1.0);
}

// Where a pair list names a position within 5 pixels of `p` (fractions of `size`).
std::optional<size_t> pairAt(cv::Point2f p, const std::vector<float>& xs,
                             const std::vector<float>& ys, cv::Size size) {
    for (size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
        const cv::Point2f q(xs[i] * static_cast<float>(size.width),
                            ys[i] * static_cast<float>(size.height));
        if (cv::norm(p - q) <= 5.0) {
            return i;
        }
    }
    return std::nullopt;
}

// Whether every landmark pair joins the two positions of one true mole.
bool landmarksAreRight(const MoleMatching& e, const SyntheticPhotoPair& pair) {
    const cv::Size size = pair.reference.size();
    for (size_t i = 0; i < e.xRefLandmarks.size(); ++i) {
        const cv::Point2f ref(e.xRefLandmarks[i] * static_cast<float>(size.width),
                              e.yRefLandmarks[i] * static_cast<float>(size.height));
        const cv::Point2f mov(e.xMovLandmarks[i] * static_cast<float>(size.width),
                              e.yMovLandmarks[i] * static_cast<float>(size.height));
        if (std::none_of(pair.moles.begin(), pair.moles.end(), [&](const SyntheticMole& m) {
                return cv::norm(ref - m.reference) <= 5.0 && cv::norm(mov - m.moving) <= 5.0;
            })) {
            return false;
        }
    }
    return true;
}

// Generated photographs with a few moles in which only one mole appears, or only one goes:
// whenever the landmarks found are right and enough for a spline, the lone mole is reported as
// new or gone.
TEST(NewAndGoneMolesTest, GeneratedPairsWithOnlyANewOrOnlyAGoneMoleReportIt) {
    int runs = 0;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        for (bool gone : {false, true}) {
            SyntheticPhotoOptions options;
            options.width = 400;
            options.height = 600;
            options.moleCount = 4 + static_cast<int>(seed % 3);
            options.newMoles = gone ? 0 : 1;
            options.goneMoles = gone ? 1 : 0;
            options.deformation = Deformation::Moderate;
            options.seed = seed;
            const SyntheticPhotoPair pair = SyntheticPhotoGenerator(options).generate();
            const auto lone = std::find_if(pair.moles.begin(), pair.moles.end(), [](const auto& m) {
                return m.inReference != m.inMoving;
            });
            ASSERT_NE(lone, pair.moles.end());
            MoleDetectionMacWrapper wrapper;
            wrapper.findMolesForImage(pair.reference, pair.moving);
            const MoleMatching& e = wrapper.wrapped;
            const cv::Point2f shown = gone ? lone->reference : lone->moving;
            const cv::Size size = pair.reference.size();
            const auto asMole = gone ? pairAt(shown, e.xRefMoles, e.yRefMoles, size)
                                     : pairAt(shown, e.xMovMoles, e.yMovMoles, size);
            const auto asLandmark = gone ? pairAt(shown, e.xRefLandmarks, e.yRefLandmarks, size)
                                         : pairAt(shown, e.xMovLandmarks, e.yMovLandmarks, size);
            if (e.xRefLandmarks.size() < MoleMatching::kSplineMinLandmarks ||
                !landmarksAreRight(e, pair)) {
                continue;
            }
            ++runs;
            SCOPED_TRACE(testing::Message() << "seed " << seed << (gone ? " gone" : " new"));
            EXPECT_FALSE(asLandmark);
            ASSERT_TRUE(asMole);
            EXPECT_EQ(e.molePairKinds.at(*asMole),
                      gone ? MoleMatching::MolePairKind::Gone : MoleMatching::MolePairKind::New);
        }
    }
    // Most runs find right landmarks; the property is not tried on too few.
    EXPECT_GE(runs, 8);
}

} // namespace
} // namespace cutivo
