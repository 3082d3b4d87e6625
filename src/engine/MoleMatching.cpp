/*
 * Pairs the moles found in a reference and a moving photograph, then uses the pairs as landmarks
 * for a thin-plate spline. The spline transfers single points between the photographs or warps
 * images. runMatching drives preprocessing, detection, centroids, pairing by patch correlation
 * within body quadrants, outlier checks and completion, then stores the pairs as size-relative
 * landmark lists. transferPoint and warpImages read those lists and share one spline transformer.
 * forward_coeff_set and backward_coeff_set record which direction the transformer holds, and each
 * re-estimate or caught exception clears them. matchColours and measureChanges then compare
 * colour, area and diameter of paired moles.
 */
#include "engine/MoleMatching.h"

#include <algorithm>
#include <climits>
#include <future>
#include <iostream>
#include <limits>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/EngineLog.h"
#include "engine/MoleDetector.h"
#include "engine/MoleGeometry.h"
#include "engine/PatchCorrelation.h"

namespace cutivo {

namespace {

// A patch starts at the truncated point minus 15 and is 30 pixels on each side.
constexpr float kPatchHalf = 15.0f;
constexpr int kPatchSide = 30;
// In a pair, the smaller area must be more than 30% of the larger.
constexpr double kAreaRatioFloor = 0.3;

cv::Point2f centroidOf(const Contour& contour) {
    const cv::Moments m = cv::moments(contour);
    return {static_cast<float>(m.m10 / m.m00), static_cast<float>(m.m01 / m.m00)};
}

// Whether a 30x30 patch centred at `p` lies strictly inside the image.
bool patchFits(cv::Point2f p, const cv::Mat& image) {
    // For example, in a 100-column image x = 16 fits (1 > 0 and 31 < 100) but x = 15 does not, so
    // patchAround's rectangle never reaches the border.
    return p.x - kPatchHalf > 0 && p.x + kPatchHalf < static_cast<float>(image.cols) &&
           p.y - kPatchHalf > 0 && p.y + kPatchHalf < static_cast<float>(image.rows);
}

cv::Mat patchAround(cv::Point2f p, const cv::Mat& image) {
    const cv::Rect rect(static_cast<int>(p.x - kPatchHalf), static_cast<int>(p.y - kPatchHalf),
                        kPatchSide, kPatchSide);
    // The patch is an OpenCV view that shares the image's pixels.
    return image(rect);
}

// The moving moles of `moles` with their patch correlation to `templ`, best first. Only the best
// is used, so the transform is run only for the moles whose exact estimate comes within reach
// of the best estimate: the others cannot beat it. When the best value is unique, it alone is
// returned; when several moles share it, the whole list is, sorted as a full run would sort it.
std::vector<std::pair<float, int>> bestByCorrelation(const PatchCorrelation& templ,
                                                     const std::vector<PatchCorrelation>& patches,
                                                     const std::vector<int>& moles) {
    std::vector<double> estimates;
    estimates.reserve(moles.size());
    double bestEstimate = -std::numeric_limits<double>::infinity();
    for (const int m : moles) {
        estimates.push_back(PatchCorrelation::estimate(patches[m], templ));
        bestEstimate = std::max(bestEstimate, estimates.back());
    }
    std::vector<std::pair<float, int>> close;
    for (size_t k = 0; k < moles.size(); ++k) {
        if (estimates[k] >= bestEstimate - 2 * PatchCorrelation::kEstimateReach) {
            close.emplace_back(PatchCorrelation::correlate(patches[moles[k]], templ), moles[k]);
        }
    }
    // max_element returns the first of equal maxima. The count then shows whether any other
    // candidate ties it exactly.
    const auto best = std::max_element(
        close.begin(), close.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // An empty mole list leaves the best estimate at minus infinity and `close` empty, so `unique`
    // is false and an empty list is returned.
    const bool unique = best != close.end() &&
                        std::count_if(close.begin(), close.end(),
                                      [&](const auto& c) { return c.first == best->first; }) == 1;
    if (unique) {
        return {*best};
    }
    std::vector<std::pair<float, int>> all;
    // On a tie every mole is correlated again, not only the close ones. std::sort may order equal
    // values either way.
    for (const int m : moles) {
        all.emplace_back(PatchCorrelation::correlate(patches[m], templ), m);
    }
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    return all;
}

// Stronger unsharp masking of a blue-channel crop, for patch correlation.
void sharpenCrop(cv::Mat& crop) {
    cv::Mat blurred;
    cv::GaussianBlur(crop, blurred, cv::Size(0, 0), 5.0, 0, cv::BORDER_REFLECT_101);
    // This equals crop + 4.5 x (crop - blurred). The weights sum to 1, so flat areas keep their
    // level while edges are boosted, and the 3x3 blur then damps the boosted pixel noise.
    crop = crop * 5.5 - blurred * 4.5;
    cv::GaussianBlur(crop, crop, cv::Size(3, 3), 0.5, 0, cv::BORDER_REFLECT_101);
}

cv::Mat blueCrop(const cv::Mat& image, const cv::Rect& rect) {
    // Only the crop's own pixels of the channel are taken out.
    cv::Mat crop;
    // extractChannel writes a new matrix, so the in-place sharpening leaves the photograph's
    // pixels unchanged.
    cv::extractChannel(image(rect), crop, 0);
    sharpenCrop(crop);
    return crop;
}

bool areasComparable(double area1, double area2) {
    // For example, areas 30 and 100 give 0.3, which is not above the floor, so they fail, while 31
    // and 100 pass. Two zero areas give NaN, which fails.
    return std::min(area1, area2) / std::max(area1, area2) > kAreaRatioFloor;
}

cv::Mat histogramOf(const cv::Mat& channel, const cv::Mat& mask) {
    const int channels[] = {0};
    const int histSize[] = {256};
    const float range[] = {0.0f, 256.0f};
    const float* ranges[] = {range};
    cv::Mat hist;
    // There are 256 uniform bins over [0, 256). Only pixels where the mask is non-zero are
    // counted, or all pixels when the mask is empty.
    cv::calcHist(&channel, 1, channels, mask, hist, 1, histSize, ranges, true, false);
    return hist;
}

void divideByMax(cv::Mat& values) {
    double maximum = 0.0;
    cv::minMaxLoc(values, nullptr, &maximum);
    // An all-zero histogram is left as it is.
    if (maximum != 0.0) {
        values /= maximum;
    }
}

// Normalised cumulative histogram of a channel under a mask.
cv::Mat cumulativeHistogram(const cv::Mat& channel, const cv::Mat& mask) {
    cv::Mat hist = histogramOf(channel, mask);
    divideByMax(hist);
    // The second division makes the last bin 1. For example, counts 2, 0, 2 become 1, 0, 1, then
    // 1, 1, 2, then 0.5, 0.5, 1.
    for (int i = 1; i < hist.rows; ++i) {
        hist.at<float>(i) += hist.at<float>(i - 1);
    }
    divideByMax(hist);
    return hist;
}

// Lookup table sending each reference level to the first moving level whose cumulative share
// reaches it; levels without one keep the last level chosen.
cv::Mat histogramMatchingTable(const cv::Mat& cdfRef, const cv::Mat& cdfMov) {
    cv::Mat table(1, 256, CV_8U);
    int w = 0;
    for (int i = 0; i < 256; ++i) {
        const float level = cdfRef.at<float>(i);
        // The search resumes at the last chosen level, so the table never decreases. For example,
        // a reference share of 0.5 against moving shares 0.2 and 0.5 maps to level 1 through the
        // tolerance.
        for (int j = w; j < 256; ++j) {
            const float target = cdfMov.at<float>(j);
            if (level < target || std::abs(level - target) < 0.000001) {
                w = j;
                break;
            }
        }
        table.at<uchar>(i) = static_cast<uchar>(w);
    }
    return table;
}

} // namespace

MoleMatching::MoleMatching()
    : tps_transformer(cv::createThinPlateSplineShapeTransformer(0)) {}

MoleMatching::MoleMatching(const cv::Mat& reference, const cv::Mat& moving)
    : Matching(reference, moving)
    , tps_transformer(cv::createThinPlateSplineShapeTransformer(0)) {}

cv::Mat MoleMatching::preprocessImage(const cv::Mat& image) {
    return MoleDetector::preprocessImage(image);
}

double MoleMatching::tpsRegularisation(const PointList& points) {
    return MoleGeometry::tpsRegularisation(points);
}

// Only cv::Exception and std::bad_alloc are caught. Both are logged, every result is cleared and
// -1 is returned. Other exceptions reach the caller.
int MoleMatching::runMatching() {
    PointList none;
    try {
        return runAll();
    } catch (const cv::Exception& error) {
        failRun("runMatching", error, none, none, none, none);
    } catch (const std::bad_alloc& error) {
        failRun("runMatching", error, none, none, none, none);
    }
    return -1;
}

void MoleMatching::failRun(const char* where, const std::exception& error, PointList& matchedRef,
                           PointList& matchedMov, PointList& unmatchedRef,
                           PointList& unmatchedMov) {
    EngineLog::error(where, error.what());
    clearResults();
    // Landmarks are cleared here because clearResults leaves them, so a failed run leaves nothing
    // for transferPoint or warpImages.
    for (auto* list : {&xRefLandmarks, &yRefLandmarks, &xMovLandmarks, &yMovLandmarks}) {
        list->clear();
    }
    for (auto* list : {&matchedRef, &matchedMov, &unmatchedRef, &unmatchedMov}) {
        list->clear();
    }
}

int MoleMatching::runAll() {
    xRefLandmarks.clear();
    yRefLandmarks.clear();
    xMovLandmarks.clear();
    yMovLandmarks.clear();
    {
        // The two photographs are prepared side by side; each result is the same as alone.
        auto reference =
            std::async(std::launch::async, [this] { return preprocessImage(refImage); });
        movingImageProcessed = preprocessImage(movingImage);
        // get() waits for the reference task and rethrows any exception it raised, so
        // runMatching's handlers see it.
        refImageProcessed = reference.get();
    }

    PointList matchedRef, matchedMov, unmatchedRef, unmatchedMov;
    const int status = matchMoles(matchedRef, matchedMov, unmatchedRef, unmatchedMov);
    const auto refCols = static_cast<float>(refImageProcessed.cols);
    const auto refRows = static_cast<float>(refImageProcessed.rows);
    const auto movCols = static_cast<float>(movingImageProcessed.cols);
    const auto movRows = static_cast<float>(movingImageProcessed.rows);
    // Landmarks are stored as fractions of the processed sizes, and landmarkPointSets scales them
    // back by the unprocessed sizes. After a caught failure in matchMoles the pair lists are
    // empty, so no landmarks are stored.
    for (size_t i = 0; i < matchedRef.size() && i < matchedMov.size(); ++i) {
        xRefLandmarks.push_back(matchedRef[i].x / refCols);
        yRefLandmarks.push_back(matchedRef[i].y / refRows);
        xMovLandmarks.push_back(matchedMov[i].x / movCols);
        yMovLandmarks.push_back(matchedMov[i].y / movRows);
    }
    return status;
}

int MoleMatching::matchMoles(PointList& matchedRef, PointList& matchedMov, PointList& unmatchedRef,
                             PointList& unmatchedMov) {
    try {
        return matchAll(matchedRef, matchedMov, unmatchedRef, unmatchedMov);
    } catch (const cv::Exception& error) {
        failRun("matchMoles", error, matchedRef, matchedMov, unmatchedRef, unmatchedMov);
    } catch (const std::bad_alloc& error) {
        failRun("matchMoles", error, matchedRef, matchedMov, unmatchedRef, unmatchedMov);
    }
    return -1;
}

int MoleMatching::matchAll(PointList& matchedRef, PointList& matchedMov, PointList& unmatchedRef,
                           PointList& unmatchedMov) {
    // Clearing first keeps points1, points2 and the contours from piling up across runs.
    clearResults();
    if (detector == nullptr) {
        // The built-in detector keeps no state: both photographs are searched side by side.
        MoleDetection refDetection;
        auto reference = std::async(std::launch::async, [this, &refDetection] {
            return detect(refImageProcessed, refDetection, contours1);
        });
        movImageBodyMask = detect(movingImageProcessed, moleDetection, contours2);
        refImageBodyMask = reference.get();
        points1Scores = refDetection.sorted_scores;
        points2Scores = moleDetection.sorted_scores;
    } else {
        // A supplied detector shares moleDetection, so each score list is copied out before the
        // next call overwrites it. In both branches moleDetection ends holding the moving
        // photograph's detection.
        refImageBodyMask = detect(refImageProcessed, moleDetection, contours1);
        points1Scores = moleDetection.sorted_scores;
        movImageBodyMask = detect(movingImageProcessed, moleDetection, contours2);
        points2Scores = moleDetection.sorted_scores;
    }
    // Centroids follow contour order, so points1[l] and contours1[l] are the same mole;
    // pairInitially's area check relies on this.
    for (const Contour& contour : contours1) {
        points1.push_back(centroidOf(contour));
    }
    for (const Contour& contour : contours2) {
        points2.push_back(centroidOf(contour));
    }

    // checkInitialPairs must follow pairInitially because it derives unmatchedMov from matchedMov.
    pairInitially(matchedRef, matchedMov, unmatchedRef);
    checkInitialPairs(matchedRef, matchedMov, unmatchedRef, unmatchedMov);
    return completeAll(matchedRef, matchedMov, unmatchedRef, unmatchedMov);
}

cv::Mat MoleMatching::detect(const cv::Mat& image, MoleDetection& detection,
                             ContourList& contours) const {
    // A supplied callback replaces the built-in detector. Only the built-in detector receives
    // contrastMeasure.
    if (detector != nullptr) {
        return detector(image, detection, contours);
    }
    return MoleDetector::detectMoles(image, detection, contours, contrastMeasure);
}

void MoleMatching::checkInitialPairs(PointList& matchedRef, PointList& matchedMov,
                                     PointList& unmatchedRef, PointList& unmatchedMov) {
    for (const cv::Point2f& point : points2) {
        // The search is by value, so a moving point equal to any paired point stays out of
        // unmatchedMov.
        if (std::find(matchedMov.begin(), matchedMov.end(), point) == matchedMov.end()) {
            unmatchedMov.push_back(point);
        }
    }
    // The width passed is that of the unprocessed reference photograph.
    if (matchedRef.size() >= kOutlierCheckMinPairs) {
        MoleGeometry::rejectOutliers(matchedRef, matchedMov, unmatchedRef, unmatchedMov,
                                     refImage.cols);
    }
}

void MoleMatching::clearResults() {
    // A second run on the same object starts afresh instead of appending to the last run, and
    // no later point transfer may reuse the last run's spline.
    moleDetection = MoleDetection{};
    forward_coeff_set = false;
    backward_coeff_set = false;
    molePairKinds.clear();
    for (auto* list : {&contours1, &contours2}) {
        list->clear();
    }
    for (auto* list : {&points1, &points2}) {
        list->clear();
    }
    for (auto* list : {&landmarksChangeValues, &molesChangeValues, &area_changes, &diam_changes,
                       &blue_changes, &green_changes, &red_changes}) {
        list->clear();
    }
    for (auto* list :
         {&points1Scores, &points2Scores, &scores, &molesScores, &landmarksScores, &refScores,
          &movScores, &refLandmarksScores, &movLandmarksScores, &refMolesScores, &movMolesScores,
          &xRefMoles, &yRefMoles, &xMovMoles, &yMovMoles}) {
        list->clear();
    }
}

void MoleMatching::pairInitially(PointList& matchedRef, PointList& matchedMov,
                                 PointList& unmatchedRef) {
    const bool haveBodies = !refImageBodyMask.empty() && !movImageBodyMask.empty();
    const cv::Rect rect1 = haveBodies ? cv::boundingRect(refImageBodyMask) : cv::Rect();
    const cv::Rect rect2 = haveBodies ? cv::boundingRect(movImageBodyMask) : cv::Rect();
    // Without body boxes every reference mole stays unmatched, and checkInitialPairs later puts
    // every moving mole in unmatchedMov.
    if (rect1.empty() || rect2.empty()) {
        unmatchedRef.insert(unmatchedRef.end(), points1.begin(), points1.end());
        return;
    }
    // The two crops are sharpened side by side; each is the same as alone.
    auto movingCrop = std::async(std::launch::async,
                                 [this, rect2] { return blueCrop(movingImageProcessed, rect2); });
    const cv::Mat refCrop = blueCrop(refImageProcessed, rect1);
    // Shape contexts use whole-image coordinates and all moles, while patches and quadrants are
    // taken relative to each body box.
    const cv::Mat h = MoleGeometry::shapeContext(points1);
    const cv::Mat i = MoleGeometry::shapeContext(points2);
    const cv::Mat movCrop = movingCrop.get();
    const cv::Point2f origin1 = rect1.tl();
    const cv::Point2f origin2 = rect2.tl();

    // Each moving patch is prepared once for all the reference moles it is compared with.
    std::vector<PatchCorrelation> movPatches(points2.size());
    std::vector<int> movQuadrants(points2.size(), 0);
    for (size_t m = 0; m < points2.size(); ++m) {
        const cv::Point2f p2 = points2[m] - origin2;
        // Quadrants are measured within the body box, not the frame. A mole whose patch would
        // cross the crop keeps a default-constructed PatchCorrelation.
        movQuadrants[m] = MoleGeometry::quadrantOf(p2, movCrop);
        if (patchFits(p2, movCrop)) {
            movPatches[m] = PatchCorrelation(patchAround(p2, movCrop));
        }
    }
    // The candidates of every reference mole, best first, worked out on worker threads: each
    // list depends on its own mole only, so the pairing below sees the same lists in order.
    const auto candidateLists = candidatesByCorrelation(refCrop, origin1, movPatches, movQuadrants);

    std::vector<int> matched1;
    std::vector<int> matched2;
    for (int l = 0; l < static_cast<int>(points1.size()); ++l) {
        // A missing list means the reference patch did not fit. An empty list means no usable
        // moving mole shared the reference mole's quadrant.
        if (!candidateLists[l]) {
            unmatchedRef.push_back(points1[l]);
            continue;
        }
        const std::vector<std::pair<float, int>>& candidates = *candidateLists[l];
        if (candidates.empty()) {
            unmatchedRef.push_back(points1[l]);
            continue;
        }
        // Only the best candidate is tried; a refused mole is not offered its next candidate.
        const int j = candidates.front().second;
        if (!areasComparable(cv::contourArea(contours1[l]), cv::contourArea(contours2[j]))) {
            unmatchedRef.push_back(points1[l]);
            continue;
        }
        // A moving mole holds one reference mole at most. On a clash the lower shape-context cost
        // wins, and equal costs keep the earlier holder. For example, an old cost of 0.4 against a
        // new 0.2 swaps in the new mole.
        const auto holder = std::find(matched2.begin(), matched2.end(), j);
        if (holder == matched2.end()) {
            matched1.push_back(l);
            matched2.push_back(j);
            matchedRef.push_back(points1[l]);
            matchedMov.push_back(points2[j]);
            continue;
        }
        const size_t k = static_cast<size_t>(holder - matched2.begin());
        const int previous = matched1[k];
        const double costOld = MoleGeometry::chiSquareCost(h, i, previous, j);
        const double costNew = MoleGeometry::chiSquareCost(h, i, l, j);
        if (costOld > costNew) {
            unmatchedRef.push_back(points1[previous]);
            matched1[k] = l;
            // matchedMov[k] already holds points2[j], so only the reference side changes.
            matchedRef[k] = points1[l];
        } else {
            unmatchedRef.push_back(points1[l]);
        }
    }
}

std::vector<std::optional<std::vector<std::pair<float, int>>>>
MoleMatching::candidatesByCorrelation(const cv::Mat& refCrop, cv::Point2f origin,
                                      const std::vector<PatchCorrelation>& movPatches,
                                      const std::vector<int>& movQuadrants) const {
    std::vector<std::optional<std::vector<std::pair<float, int>>>> lists(points1.size());
    // Each worker writes only its own slots of `lists` and reads shared data through const
    // references, so the result does not depend on how OpenCV splits the range.
    cv::parallel_for_(cv::Range(0, static_cast<int>(points1.size())), [&](const cv::Range& range) {
        for (int l = range.start; l < range.end; ++l) {
            const cv::Point2f p = points1[l] - origin;
            if (!patchFits(p, refCrop)) {
                continue;
            }
            const int quadrant = MoleGeometry::quadrantOf(p, refCrop);
            const PatchCorrelation templ(patchAround(p, refCrop));
            std::vector<int> quadrantMoles;
            for (int m = 0; m < static_cast<int>(movPatches.size()); ++m) {
                if (movQuadrants[m] == quadrant && !movPatches[m].empty()) {
                    quadrantMoles.push_back(m);
                }
            }
            lists[l] = bestByCorrelation(templ, movPatches, quadrantMoles);
        }
    });
    return lists;
}

MoleMatching::LandmarkSets MoleMatching::landmarkPointSets() const {
    LandmarkSets sets;
    const size_t n = std::min(
        {xRefLandmarks.size(), yRefLandmarks.size(), xMovLandmarks.size(), yMovLandmarks.size()});
    // Striding keeps at most about 100 landmarks. For example, n = 250 gives step 3 and 84 points,
    // n = 99 keeps all 99, and n = 100 gives step 2 and 50 points.
    const size_t step = n / 100 + 1;
    for (size_t k = 0; k < n; k += step) {
        sets.reference.emplace_back(xRefLandmarks[k] * static_cast<float>(refImage.cols),
                                    yRefLandmarks[k] * static_cast<float>(refImage.rows));
        sets.moving.emplace_back(xMovLandmarks[k] * static_cast<float>(movingImage.cols),
                                 yMovLandmarks[k] * static_cast<float>(movingImage.rows));
        const int taken = static_cast<int>(sets.matches.size());
        // Match k pairs reference point k with moving point k, with image index -1 and distance 0.
        sets.matches.emplace_back(taken, taken, -1, 0.0f);
    }
    return sets;
}

void MoleMatching::transferPoint(float& x1, float& y1, float& x2, float& y2) {
    try {
        transferAlongLandmarks(x1, y1, x2, y2);
    } catch (const cv::Exception& error) {
        EngineLog::error("transferPoint", error.what());
        forward_coeff_set = false;
        backward_coeff_set = false;
    }
}

void MoleMatching::transferAlongLandmarks(float& x1, float& y1, float& x2, float& y2) {
    // -1, -1 marks the unknown point. A known moving point is mapped to the reference (forward);
    // otherwise the reference point is mapped to the moving photograph (backward).
    const bool haveRef = !(x1 == -1 && y1 == -1);
    const bool haveMov = !(x2 == -1 && y2 == -1);
    if (haveMov && haveRef) {
        return;
    }
    const cv::Mat& from = haveMov ? movingImage : refImage;
    const cv::Mat& to = haveMov ? refImage : movingImage;
    bool& holds = haveMov ? forward_coeff_set : backward_coeff_set;
    // A spline is estimated only when the transformer does not already hold this direction. Both
    // flags are cleared first, so a failed estimate marks neither direction.
    if (!holds) {
        const LandmarkSets sets = landmarkPointSets();
        const PointList& transforming = haveMov ? sets.moving : sets.reference;
        const PointList& target = haveMov ? sets.reference : sets.moving;
        forward_coeff_set = false;
        backward_coeff_set = false;
        if (from.empty() || to.empty() ||
            !estimateSpline(transforming, target, tpsRegularisation(transforming))) {
            std::cout << "No corresponding moles found" << std::endl;
            return;
        }
        forward_coeff_set = haveMov;
        backward_coeff_set = !haveMov;
    }
    const float x = haveMov ? x2 : x1;
    const float y = haveMov ? y2 : y1;
    // For example, x2 = 0.5 in a 1000-column moving image becomes 500 pixels, and a mapped 300 in
    // a 600-column reference is written back as x1 = 0.5.
    const PointList input{
        cv::Point2f(x * static_cast<float>(from.cols), y * static_cast<float>(from.rows))};
    PointList output;
    tps_transformer->applyTransformation(input, output);
    const cv::Point2f mapped = output.empty() ? cv::Point2f(-1, -1) : output.front();
    const auto cols = static_cast<float>(to.cols);
    const auto rows = static_cast<float>(to.rows);
    // A result on or past the target's edge, a NaN or no output leaves the unknown coordinates as
    // they were.
    if (!(mapped.x > 0 && mapped.x < cols && mapped.y > 0 && mapped.y < rows)) {
        std::cout << "No corresponding moles found" << std::endl;
        return;
    }
    (haveMov ? x1 : x2) = mapped.x / cols;
    (haveMov ? y1 : y2) = mapped.y / rows;
}

// Returns 1 when the images are warped and -1 when they are refused or a cv::Exception is caught,
// which also marks neither direction as held.
int MoleMatching::warpImages(cv::Mat& img1, cv::Mat& img2, cv::Mat& img3) {
    try {
        return warpAll(img1, img2, img3);
    } catch (const cv::Exception& error) {
        EngineLog::error("warpImages", error.what());
        forward_coeff_set = false;
        backward_coeff_set = false;
    }
    return -1;
}

int MoleMatching::warpAll(cv::Mat& img1, cv::Mat& img2, cv::Mat& img3) {
    if (xRefLandmarks.size() < 3) {
        return -1;
    }
    const LandmarkSets sets = landmarkPointSets();
    // The transformer no longer holds either direction transferPoint relies on.
    forward_coeff_set = false;
    backward_coeff_set = false;
    // The spline from the reference landmarks to the moving ones is regularised by the moving
    // points' squared mean distance.
    if (!estimateSpline(sets.reference, sets.moving, tpsRegularisation(sets.moving))) {
        return -1;
    }
    PointList mapped;
    const float cost = tps_transformer->applyTransformation(sets.reference, mapped);
    // Only a cost in [0, 0.1) is accepted; a NaN cost fails both comparisons.
    if (!(cost >= 0 && cost < 0.1)) {
        return -1;
    }
    const auto warped = [this](const cv::Mat& image, int interpolation, int border) {
        cv::Mat result;
        if (!image.empty()) {
            tps_transformer->warpImage(image, result, interpolation, border, cv::Scalar(0));
        }
        return result;
    };
    // All three are warped before any is replaced, so a failure leaves them as they were.
    cv::Mat warped1 = warped(img1, cv::INTER_CUBIC, cv::BORDER_REPLICATE);
    cv::Mat warped2 = warped(img2, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::Mat warped3 = warped(img3, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    for (auto [image, result] :
         {std::pair{&img1, &warped1}, std::pair{&img2, &warped2}, std::pair{&img3, &warped3}}) {
        // Empty inputs are skipped and stay empty.
        if (!image->empty()) {
            *image = *result;
        }
    }
    return 1;
}

void MoleMatching::matchColours() {
    // With no adjusted image, measureChanges falls back to refImageProcessed.
    if (refImageProcessed.empty() || movingImageProcessed.empty()) {
        refImage_adjusted = cv::Mat();
        return;
    }
    std::vector<cv::Mat> refChannels;
    std::vector<cv::Mat> movChannels;
    cv::split(refImageProcessed, refChannels);
    cv::split(movingImageProcessed, movChannels);
    std::vector<cv::Mat> adjusted(refChannels.size());
    for (size_t c = 0; c < refChannels.size() && c < movChannels.size(); ++c) {
        const cv::Mat cdfRef = cumulativeHistogram(refChannels[c], refImageBodyMask);
        const cv::Mat cdfMov = cumulativeHistogram(movChannels[c], movImageBodyMask);
        // Each reference channel is remapped so its masked cumulative histogram follows the moving
        // channel's, which pulls the reference colours toward the moving photograph.
        cv::LUT(refChannels[c], histogramMatchingTable(cdfRef, cdfMov), adjusted[c]);
    }
    cv::merge(adjusted, refImage_adjusted);
}

MoleMatching::MoleMeasure MoleMatching::measureMole(const Contour& contour,
                                                    const cv::RotatedRect& box,
                                                    const cv::Mat& image) {
    MoleMeasure result;
    if (!contour.empty()) {
        // Area and diameter come from the minimum-area rectangle, not the contour's own area. With
        // no contour they keep MoleMeasure's defaults.
        const cv::RotatedRect r = cv::minAreaRect(contour);
        result.area = static_cast<double>(r.size.width * r.size.height);
        result.diameter = std::max(r.size.width, r.size.height);
    }
    if (image.empty()) {
        return result;
    }
    // Only pixels under the mole count, so the mask need not be larger than the mole; the
    // pixel sums and counts are exact integers, so the mean equals the whole-image one.
    const cv::Rect bounds = contour.empty() ? box.boundingRect() : cv::boundingRect(contour);
    // The bounds are padded by two pixels on each side and clipped to the image. A box wholly
    // outside the image leaves the colour at its default.
    const cv::Rect work =
        cv::Rect(bounds.x - 2, bounds.y - 2, bounds.width + 4, bounds.height + 4) &
        cv::Rect(0, 0, image.cols, image.rows);
    if (work.empty()) {
        return result;
    }
    cv::Mat mask = cv::Mat::zeros(work.size(), CV_8UC1);
    if (contour.empty()) {
        cv::RotatedRect shifted = box;
        shifted.center -= cv::Point2f(work.tl());
        // With no contour, the rotated box's filled ellipse, shifted into mask coordinates, stands
        // in for the outline.
        cv::ellipse(mask, shifted, cv::Scalar(255), -1, cv::LINE_8);
    } else {
        // The offset -work.tl() moves the contour from image coordinates into mask coordinates.
        cv::drawContours(mask, ContourList{contour}, 0, cv::Scalar(255), -1, cv::LINE_8,
                         cv::noArray(), INT_MAX, -work.tl());
    }
    // cv::mean averages each channel over the mask's non-zero pixels only.
    result.colour = cv::mean(image(work), mask);
    return result;
}

void MoleMatching::measureChanges(const Contour& refContour, const Contour& movContour,
                                  const cv::RotatedRect& box) {
    // The reference is measured on the colour-matched image once matchColours has made one.
    const cv::Mat& refColours = refImage_adjusted.empty() ? refImageProcessed : refImage_adjusted;
    const MoleMeasure ref = moleMeasure(refContour, box, refColours);
    const MoleMeasure mov = moleMeasure(movContour, box, movingImageProcessed);
    // Each call appends one absolute difference per list; colour channels 0, 1 and 2 go to blue,
    // green and red.
    area_changes.push_back(std::abs(ref.area - mov.area));
    diam_changes.push_back(std::abs(ref.diameter - mov.diameter));
    blue_changes.push_back(std::abs(ref.colour[0] - mov.colour[0]));
    green_changes.push_back(std::abs(ref.colour[1] - mov.colour[1]));
    red_changes.push_back(std::abs(ref.colour[2] - mov.colour[2]));
}

} // namespace cutivo
