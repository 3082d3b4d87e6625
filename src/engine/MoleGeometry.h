#pragma once

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/Matching.h"

namespace cutivo {

// Geometric descriptors of mole positions used to pair and check pairs.
class MoleGeometry {
public:
    static constexpr int kAngleBins = 12;
    static constexpr int kDistanceBins = 5;
    static constexpr int kBins = kAngleBins * kDistanceBins;
    static constexpr size_t kNeighbours = 5;

    // One row per point, kBins columns (angle bin + 12 x distance bin), rows summing to 1.
    static cv::Mat shapeContext(const PointList& points);
    // Chi-square distance between row a of h and row b of i; lower is better.
    static double chiSquareCost(const cv::Mat& h, const cv::Mat& i, int a, int b);
    // 1 top-left, 2 bottom-left, 3 bottom-right, 4 top-right of the image; -1 for a
    // non-finite point.
    static int quadrantOf(cv::Point2f point, const cv::Mat& image);
    // Indices of the up to five nearest points of `points` that differ from `point`.
    static std::vector<int> nearestNeighbours(cv::Point2f point, const PointList& points);
    // Moves pairs that disagree with their neighbours into the unmatched lists.
    // `referenceWidth` is the width of the reference photograph.
    static void rejectOutliers(PointList& matchedRef, PointList& matchedMov,
                               PointList& unmatchedRef, PointList& unmatchedMov,
                               int referenceWidth);
    // Index of the point nearest to `p` at a distance strictly below `radius`; the first on ties.
    static std::optional<size_t> nearestWithin(cv::Point2f p, const PointList& points,
                                               double radius);
    // Whether at least three points spread over a plane (not all on one line, to a pixel).
    static bool spansPlane(const PointList& points);
    // Squared mean distance between the (rounded) points; 0 for fewer than two points.
    static double tpsRegularisation(const PointList& points);

private:
    static double meanPairDistance(const PointList& points);
    static double pairDirection(cv::Point2f ref, cv::Point2f mov, int referenceWidth);
    static void movePairToUnmatched(size_t k, PointList& matchedRef, PointList& matchedMov,
                                    PointList& unmatchedRef, PointList& unmatchedMov);
    static bool sharesNeighbours(size_t k, const PointList& matchedRef,
                                 const PointList& matchedMov);
    static bool agreesInDirection(size_t k, const PointList& matchedRef,
                                  const PointList& matchedMov, int referenceWidth);
};

} // namespace cutivo
