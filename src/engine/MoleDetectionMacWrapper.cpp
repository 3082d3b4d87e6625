/*
 * Runs one MoleMatching on two images and keeps it in `wrapped`, so its results stay available
 * after the call. It then turns each side's landmark and mole coordinates into a single list of
 * tuples sorted by score. Both sides read the same landmarksScores and molesScores lists. When
 * both sides' coordinate lists have equal lengths, the stable sort therefore reorders them
 * identically.
 */
#include "engine/MoleDetectionMacWrapper.h"

#include <algorithm>

namespace cutivo {

// Tuples beyond a shorter list keep their zero defaults; entries beyond the tuple count are
// dropped.
void MoleDetectionMacWrapper::addXCoord(const std::vector<float>& xs, const std::vector<float>& ys,
                                        const std::vector<float>& scores,
                                        std::vector<MoleDetectionTuple>& tuples) {
    for (size_t i = 0; i < xs.size() && i < tuples.size(); ++i) {
        tuples[i].xPoint = xs[i];
    }
    for (size_t i = 0; i < ys.size() && i < tuples.size(); ++i) {
        tuples[i].yPoint = ys[i];
    }
    for (size_t i = 0; i < scores.size() && i < tuples.size(); ++i) {
        tuples[i].score = scores[i];
    }
}

std::vector<MoleDetectionTuple> MoleDetectionMacWrapper::sideTuples(
    const std::vector<float>& xLandmarks, const std::vector<float>& yLandmarks,
    const std::vector<float>& landmarkScores, const std::vector<float>& xMoles,
    const std::vector<float>& yMoles, const std::vector<float>& moleScores) {
    // The x lists fix the tuple counts. Landmarks go before moles, so on equal scores a landmark
    // stays ahead of a mole.
    std::vector<MoleDetectionTuple> landmarks(xLandmarks.size());
    addXCoord(xLandmarks, yLandmarks, landmarkScores, landmarks);
    std::vector<MoleDetectionTuple> moles(xMoles.size());
    addXCoord(xMoles, yMoles, moleScores, moles);
    landmarks.insert(landmarks.end(), moles.begin(), moles.end());
    // Stable, so tied scores keep the same order on both sides and pairing by index holds.
    std::stable_sort(
        landmarks.begin(), landmarks.end(),
        [](const MoleDetectionTuple& a, const MoleDetectionTuple& b) { return a.score > b.score; });
    return landmarks;
}

MoleDetectionMacWrapper::TupleArrays
MoleDetectionMacWrapper::findMolesForImage(const cv::Mat& reference, const cv::Mat& moving) {
    // Replaces any earlier run, so `wrapped` always reflects the last call only.
    wrapped = MoleMatching(reference, moving);
    wrapped.runMatching();
    return {sideTuples(wrapped.xRefLandmarks, wrapped.yRefLandmarks, wrapped.landmarksScores,
                       wrapped.xRefMoles, wrapped.yRefMoles, wrapped.molesScores),
            sideTuples(wrapped.xMovLandmarks, wrapped.yMovLandmarks, wrapped.landmarksScores,
                       wrapped.xMovMoles, wrapped.yMovMoles, wrapped.molesScores)};
}

} // namespace cutivo
