#include "engine/testing/MatchAccuracy.h"

#include <algorithm>

namespace cutivo {

namespace {

cv::Point2f toPixels(const MoleDetectionTuple& tuple, const cv::Mat& image) {
    return {tuple.xPoint * static_cast<float>(image.cols),
            tuple.yPoint * static_cast<float>(image.rows)};
}

} // namespace

double MatchAccuracy::precision() const {
    return returnedPairs == 0 ? 0.0 : static_cast<double>(correctPairs) / returnedPairs;
}

double MatchAccuracy::recall() const {
    return truePairs == 0 ? 0.0 : static_cast<double>(foundPairs) / truePairs;
}

MatchAccuracy MatchAccuracy::evaluate(const MoleDetectionMacWrapper::TupleArrays& result,
                                      const SyntheticPhotoPair& truth, double tolerance) {
    MatchAccuracy accuracy;
    std::vector<bool> found(truth.moles.size(), false);
    const size_t pairs = std::min(result[0].size(), result[1].size());
    accuracy.returnedPairs = static_cast<int>(pairs);
    for (size_t i = 0; i < pairs; ++i) {
        const cv::Point2f ref = toPixels(result[0][i], truth.reference);
        const cv::Point2f mov = toPixels(result[1][i], truth.moving);
        bool correct = false;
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
    for (size_t m = 0; m < truth.moles.size(); ++m) {
        if (truth.moles[m].inReference && truth.moles[m].inMoving) {
            ++accuracy.truePairs;
            accuracy.foundPairs += found[m] ? 1 : 0;
        }
    }
    return accuracy;
}

} // namespace cutivo
