/*
 * Computes geometric descriptors of 2-D mole positions and uses them to judge point pairs between
 * a reference and a moving photograph. Shape contexts are log-polar histograms of where the other
 * points lie, compared row against row with a chi-square cost. Neighbour lists and side-by-side
 * pair directions feed rejectOutliers. That method edits four parallel point lists in place and
 * relies on matchedRef[k] and matchedMov[k] being one pair, so each removal takes both entries
 * together.
 */
#include "engine/MoleGeometry.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace cutivo {

namespace {

constexpr double kTwoPi = 2.0 * 3.141592653589793;

float distanceBetween(cv::Point2f a, cv::Point2f b) {
    return static_cast<float>(cv::norm(a - b));
}

// Upper edges of the five log-spaced distance bins, from 1/8 to 4 mean distances.
std::vector<float> distanceBinEdges() {
    std::vector<float> edges;
    for (int k = 0; k < MoleGeometry::kDistanceBins; ++k) {
        // The exponent starts at log10 of 1/8 and rises by a quarter of log10 32 per bin, giving
        // edges of about 0.125, 0.297, 0.707, 1.68 and 4 mean distances.
        edges.push_back(static_cast<float>(std::pow(10.0, -0.90309 + k * 1.5051501 / 4)));
    }
    return edges;
}

int angleBinOf(cv::Point2f from, cv::Point2f to) {
    // Offsets are truncated to whole pixels, so two points under a pixel apart in both axes give
    // atan2(0, 0) = 0 and fall in bin 0.
    const int dy = static_cast<int>(to.y - from.y);
    const int dx = static_cast<int>(to.x - from.x);
    // The small offset lifts an angle lying exactly on a bin edge into the bin above. The double
    // fmod folds atan2's range of -pi to pi into 0 to 2 pi. Straight down in image coordinates (dx
    // 0, dy 10) gives pi/2 and bin 3, and straight up gives 3 pi/2 and bin 9.
    double theta = std::atan2(dy, dx) + 0.00001;
    theta = std::fmod(std::fmod(theta, kTwoPi) + kTwoPi, kTwoPi);
    const int bin = static_cast<int>(std::floor(theta / (kTwoPi / MoleGeometry::kAngleBins)));
    // The clamp keeps an angle rounded up to a full turn inside bin 11.
    return std::min(bin, MoleGeometry::kAngleBins - 1);
}

} // namespace

// Averages over the n(n-1)/2 unordered pairs, and gives 0 for fewer than two points. For example,
// (0,0), (3,4) and (6,8) give distances 5, 10 and 5, so the mean is 6.67.
double MoleGeometry::meanPairDistance(const PointList& points) {
    double total = 0.0;
    size_t count = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        for (size_t j = i + 1; j < points.size(); ++j) {
            total += distanceBetween(points[i], points[j]);
            ++count;
        }
    }
    return count == 0 ? 0.0 : total / static_cast<double>(count);
}

cv::Mat MoleGeometry::shapeContext(const PointList& points) {
    const std::vector<float> edges = distanceBinEdges();
    // Dividing by the set's mean pair distance makes the histogram unchanged under uniform scaling
    // of the points.
    const double meanDist = meanPairDistance(points);
    cv::Mat histogram = cv::Mat::zeros(static_cast<int>(points.size()), kBins, CV_32F);
    for (size_t i = 0; i < points.size(); ++i) {
        for (size_t j = 0; j < points.size(); ++j) {
            // Points at the same position never count toward each other's rows.
            if (j == i || points[j] == points[i]) {
                continue;
            }
            const double r = distanceBetween(points[i], points[j]) / meanDist;
            const auto edge =
                std::find_if(edges.begin(), edges.end(), [r](float e) { return r < e; });
            // Neighbours at 4 or more mean distances fall past the last edge and are left out.
            if (edge == edges.end()) {
                continue;
            }
            // For example, a neighbour at 0.5 mean distances (distance bin 2) straight below
            // (angle bin 3) adds 1 to column 3 + 12 x 2 = 27.
            const int distanceBin = static_cast<int>(edge - edges.begin());
            histogram.at<float>(static_cast<int>(i),
                                angleBinOf(points[i], points[j]) + kAngleBins * distanceBin) += 1;
        }
    }
    for (int i = 0; i < histogram.rows; ++i) {
        cv::Mat row = histogram.row(i);
        const double total = cv::sum(row)[0];
        // Scaling each row by its own count makes neighbour shares comparable between points with
        // different numbers of neighbours.
        row.convertTo(row, -1, 1.0 / total);
    }
    return histogram;
}

// Bins empty in both rows are skipped. For rows summing to 1 the result runs from 0 for identical
// rows to 1 for rows with no shared bin.
double MoleGeometry::chiSquareCost(const cv::Mat& h, const cv::Mat& i, int a, int b) {
    double cost = 0.0;
    for (int c = 0; c < kBins; ++c) {
        const double hv = h.at<float>(a, c);
        const double iv = i.at<float>(b, c);
        if (hv + iv != 0) {
            cost += (hv - iv) * (hv - iv) / (hv + iv);
        }
    }
    return 0.5 * cost;
}

// The halves use integer division, so 101 columns give 50. Points on a centre line go to the first
// test they pass: the exact centre gives 1. Only a NaN coordinate fails all four tests.
int MoleGeometry::quadrantOf(cv::Point2f point, const cv::Mat& image) {
    const int halfCols = image.cols / 2;
    const int halfRows = image.rows / 2;
    if (point.x <= halfCols && point.y <= halfRows) {
        return 1;
    }
    if (point.x <= halfCols && point.y >= halfRows) {
        return 2;
    }
    if (point.x >= halfCols && point.y >= halfRows) {
        return 3;
    }
    if (point.x >= halfCols && point.y <= halfRows) {
        return 4;
    }
    std::cout << "quarter == -1 !!!!" << std::endl;
    return -1;
}

// Copies of `point` are skipped by value, so the query's duplicates are never neighbours. Indices
// refer to `points`. std::sort is not stable, so equal distances may come back in either order.
std::vector<int> MoleGeometry::nearestNeighbours(cv::Point2f point, const PointList& points) {
    std::vector<std::pair<float, int>> byDistance;
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i] != point) {
            byDistance.emplace_back(distanceBetween(point, points[i]), static_cast<int>(i));
        }
    }
    std::sort(byDistance.begin(), byDistance.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> nearest;
    for (size_t i = 0; i < byDistance.size() && i < kNeighbours; ++i) {
        nearest.push_back(byDistance[i].second);
    }
    return nearest;
}

// Later pairs shift down one place, which is why callers do not advance k after a removal.
void MoleGeometry::movePairToUnmatched(size_t k, PointList& matchedRef, PointList& matchedMov,
                                       PointList& unmatchedRef, PointList& unmatchedMov) {
    unmatchedRef.push_back(matchedRef[k]);
    unmatchedMov.push_back(matchedMov[k]);
    matchedRef.erase(matchedRef.begin() + static_cast<std::ptrdiff_t>(k));
    matchedMov.erase(matchedMov.begin() + static_cast<std::ptrdiff_t>(k));
}

// The same index names the same pair in both parallel lists. A pair passes when at least half of
// its neighbours are shared: with five each, three shared pass but two fail, since 2.5 > 2.
bool MoleGeometry::sharesNeighbours(size_t k, const PointList& matchedRef,
                                    const PointList& matchedMov) {
    const std::vector<int> nearRef = nearestNeighbours(matchedRef[k], matchedRef);
    const std::vector<int> nearMov = nearestNeighbours(matchedMov[k], matchedMov);
    const size_t count = std::min(nearRef.size(), nearMov.size());
    const auto shared = std::count_if(nearRef.begin(), nearRef.begin() + count, [&](int index) {
        return std::find(nearMov.begin(), nearMov.end(), index) != nearMov.end();
    });
    return !(static_cast<double>(count) * 0.5 > static_cast<double>(shared));
}

// The moving photograph is placed to the right of the reference one. For example, ref (100,50),
// mov (80,60) and width 400 give atan2(10, 380), about 1.5 degrees.
double MoleGeometry::pairDirection(cv::Point2f ref, cv::Point2f mov, int referenceWidth) {
    const int dy = static_cast<int>(mov.y - ref.y);
    const int dx = static_cast<int>(static_cast<float>(referenceWidth) + mov.x - ref.x);
    return std::atan2(dy, dx) * 180.0 / 3.141592653589793;
}

// Neighbours are chosen on the reference side. Their directions 10, 12, 8, 10 and 10 give a mean
// of 10 and a population deviation of about 1.26, so directions from 7.2 to 12.8 degrees pass.
bool MoleGeometry::agreesInDirection(size_t k, const PointList& matchedRef,
                                     const PointList& matchedMov, int referenceWidth) {
    const double direction = pairDirection(matchedRef[k], matchedMov[k], referenceWidth);
    std::vector<double> around;
    for (int t : nearestNeighbours(matchedRef[k], matchedRef)) {
        around.push_back(pairDirection(matchedRef[t], matchedMov[t], referenceWidth));
    }
    const double count = static_cast<double>(around.size());
    double mean = 0.0;
    for (double a : around) {
        mean += a;
    }
    mean /= count;
    double variance = 0.0;
    for (double a : around) {
        variance += (a - mean) * (a - mean);
    }
    const double tolerance = 2.2 * std::sqrt(variance / count);
    return mean - tolerance <= direction && direction <= mean + tolerance;
}

void MoleGeometry::rejectOutliers(PointList& matchedRef, PointList& matchedMov,
                                  PointList& unmatchedRef, PointList& unmatchedMov,
                                  int referenceWidth) {
    // The direction pass sees only the pairs the neighbour pass kept. Within a pass, each removal
    // changes the neighbourhoods of the pairs checked after it.
    for (size_t k = 0; k < matchedRef.size() && k < matchedMov.size();) {
        if (sharesNeighbours(k, matchedRef, matchedMov)) {
            ++k;
        } else {
            movePairToUnmatched(k, matchedRef, matchedMov, unmatchedRef, unmatchedMov);
        }
    }
    for (size_t k = 0; k < matchedRef.size() && k < matchedMov.size();) {
        if (agreesInDirection(k, matchedRef, matchedMov, referenceWidth)) {
            ++k;
        } else {
            movePairToUnmatched(k, matchedRef, matchedMov, unmatchedRef, unmatchedMov);
        }
    }
}

// Starting at `radius` makes the bound strict, and the strict comparison keeps the earliest index
// on ties.
std::optional<size_t> MoleGeometry::nearestWithin(cv::Point2f p, const PointList& points,
                                                  double radius) {
    std::optional<size_t> best;
    double bestDistance = radius;
    for (size_t i = 0; i < points.size(); ++i) {
        const double distance = cv::norm(points[i] - p);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

bool MoleGeometry::spansPlane(const PointList& points) {
    if (points.size() < 3) {
        return false;
    }
    // The smaller principal spread of the points, as a standard deviation in pixels.
    double meanX = 0.0;
    double meanY = 0.0;
    for (const cv::Point2f& p : points) {
        meanX += p.x;
        meanY += p.y;
    }
    const auto n = static_cast<double>(points.size());
    meanX /= n;
    meanY /= n;
    double xx = 0.0;
    double yy = 0.0;
    double xy = 0.0;
    for (const cv::Point2f& p : points) {
        xx += (p.x - meanX) * (p.x - meanX);
        yy += (p.y - meanY) * (p.y - meanY);
        xy += (p.x - meanX) * (p.y - meanY);
    }
    xx /= n;
    yy /= n;
    xy /= n;
    const double halfTrace = (xx + yy) / 2;
    // `smaller` is the lesser eigenvalue of the covariance matrix, a variance in square pixels,
    // hence the squared threshold. Collinear points give a zero determinant and so 0.
    const double smaller =
        halfTrace - std::sqrt(std::max(0.0, halfTrace * halfTrace - (xx * yy - xy * xy)));
    constexpr double kMinSpread = 1.0;
    return std::isfinite(smaller) && smaller >= kMinSpread * kMinSpread;
}

double MoleGeometry::tpsRegularisation(const PointList& points) {
    if (points.size() < 2) {
        return 0.0;
    }
    // For example, (0.4,0.2) and (3.2,3.9) round to (0,0) and (3,4), giving a mean of 5 and a
    // result of 25.
    PointList rounded;
    for (const cv::Point2f& p : points) {
        rounded.emplace_back(static_cast<float>(std::lround(p.x)),
                             static_cast<float>(std::lround(p.y)));
    }
    const double mean = meanPairDistance(rounded);
    return mean * mean;
}

} // namespace cutivo
