/*
 * Scores a matching result against a generated pair's known truth by counting integers, and
 * derives ratios from those counts only on request. The first evaluate converts each returned pair
 * to pixels and checks it against every true mole. The second calls the first, then adds detector
 * coverage from the engine's own point lists. operator+= sums the counts, so ratios taken after
 * accumulating several runs are computed over the pooled totals rather than averaged per run.
 */
#include "engine/testing/MatchAccuracy.h"

#include <algorithm>

namespace cutivo {

namespace {

// The wrapper reports positions as fractions of the image size, so x is scaled by the column count
// and y by the row count. For example, 0.5 on a 640-column image gives 320 px.
cv::Point2f toPixels(const MoleDetectionTuple& tuple, const cv::Mat& image) {
    return {tuple.xPoint * static_cast<float>(image.cols),
            tuple.yPoint * static_cast<float>(image.rows)};
}

// Gives 0 rather than dividing by zero when nothing of that kind existed, so an empty category
// reads as 0, not NaN.
double share(int part, int whole) {
    return whole == 0 ? 0.0 : static_cast<double>(part) / whole;
}

// Tolerance is an inclusive Euclidean pixel distance, matching the test used in evaluate; an empty
// list gives false.
bool anyNear(cv::Point2f p, const PointList& points, double tolerance) {
    return std::any_of(points.begin(), points.end(),
                       [&](cv::Point2f q) { return cv::norm(p - q) <= tolerance; });
}

} // namespace

double MatchAccuracy::precision() const {
    return share(correctPairs, returnedPairs);
}

double MatchAccuracy::recall() const {
    return share(foundPairs, truePairs);
}

double MatchAccuracy::newRecall() const {
    return share(newFound, newMoles);
}

double MatchAccuracy::goneRecall() const {
    return share(goneFound, goneMoles);
}

double MatchAccuracy::detectionRecall() const {
    return share(detectedMoles, shownMoles);
}

// Every counter is summed and nothing is averaged, so each ratio on the total weights runs by
// their counts.
MatchAccuracy& MatchAccuracy::operator+=(const MatchAccuracy& other) {
    returnedPairs += other.returnedPairs;
    correctPairs += other.correctPairs;
    truePairs += other.truePairs;
    foundPairs += other.foundPairs;
    newMoles += other.newMoles;
    newFound += other.newFound;
    goneMoles += other.goneMoles;
    goneFound += other.goneFound;
    shownMoles += other.shownMoles;
    detectedMoles += other.detectedMoles;
    return *this;
}

MatchAccuracy MatchAccuracy::evaluate(const MoleDetectionMacWrapper::TupleArrays& result,
                                      const SyntheticPhotoPair& truth, double tolerance) {
    MatchAccuracy accuracy;
    // One flag per true mole, set when any correct pair names it; several pairs naming the same
    // mole count it once.
    std::vector<bool> found(truth.moles.size(), false);
    // A length mismatch between the two arrays is ignored beyond the shorter one.
    const size_t pairs = std::min(result[0].size(), result[1].size());
    accuracy.returnedPairs = static_cast<int>(pairs);
    for (size_t i = 0; i < pairs; ++i) {
        const cv::Point2f ref = toPixels(result[0][i], truth.reference);
        const cv::Point2f mov = toPixels(result[1][i], truth.moving);
        bool correct = false;
        // Each mole is tested rather than stopping at the first hit, so a pair that lies within
        // tolerance of two close moles marks both as found but still adds only one correct pair.
        for (size_t m = 0; m < truth.moles.size(); ++m) {
            const SyntheticMole& mole = truth.moles[m];
            if (cv::norm(ref - mole.reference) <= tolerance &&
                cv::norm(mov - mole.moving) <= tolerance) {
                correct = true;
                found[m] = true;
            }
        }
        accuracy.correctPairs += correct ? 1 : 0;
    }
    // Moles are split by where they are shown. A mole flagged in neither photograph is not counted
    // in any total.
    for (size_t m = 0; m < truth.moles.size(); ++m) {
        const SyntheticMole& mole = truth.moles[m];
        const int hit = found[m] ? 1 : 0;
        if (mole.inReference && mole.inMoving) {
            ++accuracy.truePairs;
            accuracy.foundPairs += hit;
        } else if (mole.inMoving) {
            ++accuracy.newMoles;
            accuracy.newFound += hit;
        } else if (mole.inReference) {
            ++accuracy.goneMoles;
            accuracy.goneFound += hit;
        }
    }
    return accuracy;
}

// Each shown mole is counted once per photograph that shows it. A mole in both photographs
// therefore adds 2 to shownMoles.
MatchAccuracy MatchAccuracy::evaluate(const MoleDetectionMacWrapper::TupleArrays& result,
                                      const MoleMatching& engine, const SyntheticPhotoPair& truth,
                                      double tolerance) {
    MatchAccuracy accuracy = evaluate(result, truth, tolerance);
    for (const SyntheticMole& mole : truth.moles) {
        if (mole.inReference) {
            ++accuracy.shownMoles;
            // Detection is judged by whether any detected point lies near the mole, independent of
            // whether a pair was returned for it.
            accuracy.detectedMoles += anyNear(mole.reference, engine.points1, tolerance) ? 1 : 0;
        }
        if (mole.inMoving) {
            ++accuracy.shownMoles;
            accuracy.detectedMoles += anyNear(mole.moving, engine.points2, tolerance) ? 1 : 0;
        }
    }
    return accuracy;
}

} // namespace cutivo
