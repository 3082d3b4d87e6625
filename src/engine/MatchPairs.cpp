/*
 * Flattens a finished MoleMatching run into one list of Pair records, landmarks first and then
 * moles, in the engine's own order. The totals come from the two change-value lists. Positions are
 * read per side with an index local to landmarks or moles, while the measure and score lists are
 * read with the combined index. Any list that is shorter than needed reads as zero through
 * valueAt, so uneven engine lists never index out of range.
 */
#include "engine/MatchPairs.h"

namespace cutivo {

namespace {

// Returns "new" or "gone" from molePairKinds; a Recovered mole, or an index past that list, falls
// through to the plain "mole" label.
const char* moleKind(const MoleMatching& engine, size_t mole) {
    if (mole < engine.molePairKinds.size()) {
        switch (engine.molePairKinds[mole]) {
        case MoleMatching::MolePairKind::New:
            return "new";
        case MoleMatching::MolePairKind::Gone:
            return "gone";
        case MoleMatching::MolePairKind::Recovered:
            break;
        }
    }
    return "mole";
}

template <typename T> T valueAt(const std::vector<T>& values, size_t i) {
    return i < values.size() ? values[i] : T{};
}

} // namespace

std::vector<MatchPairs::Pair> MatchPairs::of(const MoleMatching& engine) {
    std::vector<Pair> pairs;
    const size_t landmarks = engine.landmarksChangeValues.size();
    const size_t moles = engine.molesChangeValues.size();
    // With 3 landmarks and 2 moles, i runs 0..4; i = 3 is the mole with k = 0.
    for (size_t i = 0; i < landmarks + moles; ++i) {
        const bool isLandmark = i < landmarks;
        const size_t k = isLandmark ? i : i - landmarks;
        Pair pair;
        if (isLandmark) {
            pair.kind = "landmark";
            pair.change = engine.landmarksChangeValues[k];
            pair.reference = {valueAt(engine.xRefLandmarks, k), valueAt(engine.yRefLandmarks, k)};
            pair.moving = {valueAt(engine.xMovLandmarks, k), valueAt(engine.yMovLandmarks, k)};
        } else {
            pair.kind = moleKind(engine, k);
            pair.change = engine.molesChangeValues[k];
            pair.reference = {valueAt(engine.xRefMoles, k), valueAt(engine.yRefMoles, k)};
            pair.moving = {valueAt(engine.xMovMoles, k), valueAt(engine.yMovMoles, k)};
        }
        // These lists are indexed by i, not k, so each is read as one run covering the landmarks
        // and then the moles.
        pair.area = valueAt(engine.area_changes, i);
        pair.diameter = valueAt(engine.diam_changes, i);
        pair.blue = valueAt(engine.blue_changes, i);
        pair.green = valueAt(engine.green_changes, i);
        pair.red = valueAt(engine.red_changes, i);
        pair.score = valueAt(engine.scores, i);
        pair.referenceScore = valueAt(engine.refScores, i);
        pair.movingScore = valueAt(engine.movScores, i);
        pairs.push_back(pair);
    }
    return pairs;
}

} // namespace cutivo
