// A mole match off the screen: the pairs read from the engine, and a whole run on a generated
// pair of photographs.
#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

#include "bridge/MoleMatchRun.h"
#include "engine/MoleMatching.h"
#include "engine/testing/SyntheticPhotoGenerator.h"

namespace cutivo {
namespace {

// The list holds two landmarks and three moles, sorted by falling score: L1 0.8, M0 0.8, M1 0.6,
// L0 0.3 and M2 0.1. This gives reference x values 0.2, 0.3, 0.4, 0.1 and 0.5. Recovered becomes
// Mole; New and Gone keep their kinds.
TEST(MoleMatchRunPairsTest, PairsAreSortedByScoreOnceForBothSidesWithTheirKindsAndChange) {
    MoleMatching engine;
    engine.xRefLandmarks = {0.1f, 0.2f};
    engine.yRefLandmarks = {0.1f, 0.2f};
    engine.xMovLandmarks = {0.11f, 0.21f};
    engine.yMovLandmarks = {0.12f, 0.22f};
    engine.landmarksScores = {0.3f, 0.8f};
    engine.landmarksChangeValues = {0.0, 0.5};
    engine.xRefMoles = {0.3f, 0.4f, 0.5f};
    engine.yRefMoles = {0.3f, 0.4f, 0.5f};
    engine.xMovMoles = {0.31f, 0.41f, 0.51f};
    engine.yMovMoles = {0.32f, 0.42f, 0.52f};
    engine.molesScores = {0.8f, 0.6f, 0.1f}; // the first ties with landmark 1
    engine.molesChangeValues = {0.2, 1.0, 0.7};
    engine.molePairKinds = {MoleMatching::MolePairKind::Recovered, MoleMatching::MolePairKind::New,
                            MoleMatching::MolePairKind::Gone};
    // Areas are indexed in engine order, landmarks first and then moles: L0 0.0, L1 0.4, M0 0.1,
    // M1 1.0, M2 0.9.
    engine.area_changes = {0.0, 0.4, 0.1, 1.0, 0.9};

    const std::vector<MatchedMolePair> pairs = MoleMatchRun::pairsOf(engine);
    ASSERT_EQ(pairs.size(), 5u);
    // Equal scores keep the engine's order (landmark before mole) on both sides alike.
    const float xs[] = {0.2f, 0.3f, 0.4f, 0.1f, 0.5f};
    const MolePairKind kinds[] = {MolePairKind::Landmark, MolePairKind::Mole, MolePairKind::New,
                                  MolePairKind::Landmark, MolePairKind::Gone};
    for (size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_FLOAT_EQ(float(pairs[i].reference.x()), xs[i]) << i;
        // Each moving x is its reference x plus 0.01, so this checks that both sides of a pair
        // move together in the sort.
        EXPECT_NEAR(pairs[i].moving.x(), xs[i] + 0.01, 1e-6) << "the same pair on the right";
        EXPECT_EQ(pairs[i].kind, kinds[i]) << i;
    }
    // pairs[0] is L1, with change 0.5 and area 0.4; pairs[2] is M1, the new mole, with change 1.0
    // and area 1.0.
    EXPECT_DOUBLE_EQ(pairs[0].change, 0.5);
    EXPECT_DOUBLE_EQ(pairs[0].area, 0.4);
    EXPECT_DOUBLE_EQ(pairs[2].change, 1.0);
    EXPECT_DOUBLE_EQ(pairs[2].area, 1.0);
    EXPECT_FALSE(pairs[2].growth.has_value()) << "a new mole has no earlier outline";
}

TEST(MoleMatchRunPairsTest, LandmarksWithoutMeasuresStillMakePairs) {
    // A completion that ended before its outputs leaves positions but no scores or measures.
    MoleMatching engine;
    // Three landmarks but only two moving y values and no scores.
    engine.xRefLandmarks = {0.1f, 0.2f, 0.3f};
    engine.yRefLandmarks = {0.1f, 0.2f, 0.3f};
    engine.xMovLandmarks = {0.1f, 0.2f, 0.3f};
    engine.yMovLandmarks = {0.1f, 0.2f};
    const std::vector<MatchedMolePair> pairs = MoleMatchRun::pairsOf(engine);
    ASSERT_EQ(pairs.size(), 3u);
    // The third pair still exists, with its missing moving y and its change read as 0.
    EXPECT_EQ(pairs[2].kind, MolePairKind::Landmark);
    EXPECT_EQ(pairs[2].moving.y(), 0.0);
    EXPECT_EQ(pairs[2].change, 0.0);
}

// Wraps the 8-bit three-channel BGR matrix without copying, then converts it into an image with
// its own buffer, so the result outlives the matrix.
QImage fromBgr(const cv::Mat& bgr) {
    return QImage(bgr.data, bgr.cols, bgr.rows, int(bgr.step), QImage::Format_BGR888)
        .convertToFormat(QImage::Format_RGB32);
}

TEST(MoleMatchRunTest, AGeneratedPairGivesPairedCropsAndFindsTheNewMole) {
    // A fixed seed makes the 600 by 900 photographs and their 20 moles the same on every run.
    SyntheticPhotoOptions options;
    options.width = 600;
    options.height = 900;
    options.moleCount = 20;
    options.seed = 5;
    options.deformation = Deformation::Easy;
    const SyntheticPhotoPair generated = SyntheticPhotoGenerator(options).generate();
    // Full-size photographs twice as large as the engine sees them.
    const QImage left = fromBgr(generated.reference).scaled(1200, 1800);
    const QImage right = fromBgr(generated.moving).scaled(1200, 1800);

    const MoleMatchResult result = MoleMatchRun::run(left, right);
    ASSERT_GE(result.pairs.size(), 10u);
    // There is one crop per pair on each side.
    ASSERT_EQ(result.leftCrops.size(), int(result.pairs.size()));
    ASSERT_EQ(result.rightCrops.size(), int(result.pairs.size()));
    EXPECT_EQ(result.leftCrops.first().size(), QSize(192, 192)) << "cut from the full size";
    EXPECT_GT(result.engineSeconds, 0.0);
    // Scores must not rise down the list.
    for (size_t i = 1; i < result.pairs.size(); ++i) {
        EXPECT_GE(result.pairs[i - 1].score, result.pairs[i].score);
    }
    // The added mole is marked new near its true place on the right photograph.
    int newFound = 0;
    for (const SyntheticMole& mole : generated.moles) {
        if (mole.inReference) {
            continue;
        }
        for (const MatchedMolePair& pair : result.pairs) {
            // Pair positions are fractions of the photograph; times the generator's size they are
            // in its pixels. A pair within 4 pixels of a mole that is absent from the reference
            // must be marked New.
            const double dx = pair.moving.x() * options.width - mole.moving.x;
            const double dy = pair.moving.y() * options.height - mole.moving.y;
            if (std::hypot(dx, dy) < 4.0) {
                EXPECT_EQ(pair.kind, MolePairKind::New);
                ++newFound;
            }
        }
    }
    // Exactly one pair must lie near the added mole.
    EXPECT_EQ(newFound, 1);

    // An empty left image yields no pairs.
    EXPECT_TRUE(MoleMatchRun::run(QImage(), right).pairs.empty());
}

} // namespace
} // namespace cutivo
