#pragma once

#include <array>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/MoleDetectionTuple.h"
#include "engine/MoleMatching.h"

namespace cutivo {

// Runs one matching of two photographs and hands back the pairs as two arrays sorted by score,
// so that index i of both arrays names the same pair.
class MoleDetectionMacWrapper {
public:
    using TupleArrays = std::array<std::vector<MoleDetectionTuple>, 2>;

    // Reference array first, moving array second. Takes 8-bit blue-green-red matrices.
    TupleArrays findMolesForImage(const cv::Mat& reference, const cv::Mat& moving);

    // Copies x, y and score lists into the tuples with the same index, each as far as both go.
    static void addXCoord(const std::vector<float>& xs, const std::vector<float>& ys,
                          const std::vector<float>& scores,
                          std::vector<MoleDetectionTuple>& tuples);

    MoleMatching wrapped;

private:
    static std::vector<MoleDetectionTuple>
    sideTuples(const std::vector<float>& xLandmarks, const std::vector<float>& yLandmarks,
               const std::vector<float>& landmarkScores, const std::vector<float>& xMoles,
               const std::vector<float>& yMoles, const std::vector<float>& moleScores);
};

} // namespace cutivo
