// Match completion of MoleMatching: thin-plate-spline prediction of the unmatched moles'
// partners, pair scores and change measures.
#include <algorithm>
#include <optional>

#include <opencv2/imgproc.hpp>

#include "engine/EngineLog.h"
#include "engine/MoleDetector.h"
#include "engine/MoleGeometry.h"
#include "engine/MoleMatching.h"

namespace cutivo {

namespace {

// Search radius in pixels for pairing a spline-predicted point with a mole during recovery and
// re-detection.
constexpr double kLandmarkRadius = 5.0;
// Wider radius used only by pairMoles, whose pairs become mole pairs rather than new landmarks.
constexpr double kMoleRadius = 15.0;
// Smaller area over larger area must exceed this; areas 40 and 100 give 0.4 and pass, while 20 and
// 100 give 0.2 and fail.
constexpr double kAreaRatioFloor = 0.3;
// A re-detected mole whose centre lies this close to a known one is that mole found again.
constexpr double kSameMoleDistance = 3.0;

// Takes the value estimateAndApply returns: -1 when no spline was fitted, otherwise what the
// transformer returned when applying it. Only values in [0, 0.1) count as accepted.
bool splineAccepted(float cost) {
    return cost >= 0 && cost < 0.1;
}

// An empty contour counts as area 0, so one empty side gives a ratio of 0, and two empty sides
// give 0/0 (NaN). Both cases fail the test.
bool areasComparable(const Contour& a, const Contour& b) {
    const double area1 = a.empty() ? 0.0 : cv::contourArea(a);
    const double area2 = b.empty() ? 0.0 : cv::contourArea(b);
    return std::min(area1, area2) / std::max(area1, area2) > kAreaRatioFloor;
}

// Strict bounds, so points with x or y equal to 0, or at the width or height, count as outside.
bool insideImage(cv::Point2f p, const cv::Mat& image) {
    return p.x > 0 && p.x < static_cast<float>(image.cols) && p.y > 0 &&
           p.y < static_cast<float>(image.rows);
}

// Later elements shift down by one, which is why the callers' loops keep their index after erasing
// at it.
template <typename List> void eraseAt(List& list, size_t index) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

// Rescales the list so its smallest value becomes 0 and its largest becomes 1. An empty list is
// left untouched.
template <typename T> void normaliseMinMax(std::vector<T>& values) {
    if (!values.empty()) {
        cv::normalize(values, values, 0.0, 1.0, cv::NORM_MINMAX);
    }
}

cv::Point2f centroidOf(const Contour& contour) {
    const cv::Moments m = cv::moments(contour);
    return {static_cast<float>(m.m10 / m.m00), static_cast<float>(m.m01 / m.m00)};
}

} // namespace

// The point must lie strictly inside `image`, and the mask must be non-empty and hold 255 at the
// point's truncated pixel. An empty mask therefore rejects every point. The mask is read at image
// coordinates, so it must be at least as large as `image`.
bool MoleMatching::insideWithBody(cv::Point2f point, const cv::Mat& image,
                                  const cv::Mat& bodyMask) const {
    return insideImage(point, image) && !bodyMask.empty() &&
           bodyMask.at<uchar>(static_cast<int>(point.y), static_cast<int>(point.x)) == 255;
}

// Looks the point up by exact float equality, so only points copied from points1 are found. Any
// other point, for example a predicted or re-detected one, gets a default-constructed PairSide.
// The index must also fall within the contour and score lists.
MoleMatching::PairSide MoleMatching::referenceSide(cv::Point2f point) const {
    const auto found = std::find(points1.begin(), points1.end(), point);
    const auto index = static_cast<size_t>(found - points1.begin());
    if (found == points1.end() || index >= contours1.size() || index >= points1Scores.size()) {
        return {};
    }
    return {contours1[index], points1Scores[index], true};
}

// Mirror of referenceSide over points2, contours2 and points2Scores.
MoleMatching::PairSide MoleMatching::movingSide(cv::Point2f point) const {
    const auto found = std::find(points2.begin(), points2.end(), point);
    const auto index = static_cast<size_t>(found - points2.begin());
    if (found == points2.end() || index >= contours2.size() || index >= points2Scores.size()) {
        return {};
    }
    return {contours2[index], points2Scores[index], true};
}

// A pair with both sides detected scores the mean of the two, for example 0.8 and 0.4 give 0.6.
// Otherwise it takes the detected side's score, or 0 if neither side is detected. Each call
// appends once to scores, refScores and movScores, so entry k of those lists belongs to the k-th
// recorded pair; writeOutputs relies on this order.
void MoleMatching::recordPair(const PairSide& ref, const PairSide& mov,
                              const cv::RotatedRect& box) {
    const float refScore = ref.detected ? ref.score : 0.0f;
    const float movScore = mov.detected ? mov.score : 0.0f;
    if (ref.detected && mov.detected) {
        scores.push_back((refScore + movScore) * 0.5f);
    } else {
        scores.push_back(mov.detected ? movScore : refScore);
    }
    refScores.push_back(refScore);
    movScores.push_back(movScore);
    measureChanges(ref.contour, mov.contour, box);
}

// Both sides are looked up among the detected moles, and no box is passed.
void MoleMatching::recordDetectedPair(cv::Point2f ref, cv::Point2f mov) {
    recordPair(referenceSide(ref), movingSide(mov), cv::RotatedRect());
}

// Landmark i of `from` is tied to landmark i of `to`. The fit is refused when there are too few
// landmarks or either set fails spansPlane. After fitting, the landmarks are mapped back, and the
// fit passes only if the median miss is within kSplineLandmarkError. With 5 landmarks, the
// third-smallest miss decides, so two landmarks may land far off.
bool MoleMatching::estimateSpline(const PointList& from, const PointList& to,
                                  double regularisation) {
    const size_t count = std::min(from.size(), to.size());
    if (count < kSplineMinLandmarks || !MoleGeometry::spansPlane(from) ||
        !MoleGeometry::spansPlane(to)) {
        return false;
    }
    // Both lists are cut to the shorter length so every landmark has a partner.
    const PointList transforming(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(count));
    const PointList target(to.begin(), to.begin() + static_cast<std::ptrdiff_t>(count));
    std::vector<cv::DMatch> matches;
    for (size_t i = 0; i < count; ++i) {
        matches.emplace_back(static_cast<int>(i), static_cast<int>(i), -1, 0.0f);
    }
    // The transformer is shared by every fit in a run, so the parameter is set anew before each
    // estimate.
    tps_transformer->setRegularizationParameter(regularisation);
    tps_transformer->estimateTransformation(transforming, target, matches);
    // A singular system leaves the transformer zero-filled, sending every point to (0, 0);
    // an ill-conditioned one sends points anywhere. Either way its own landmarks miss.
    PointList mapped;
    tps_transformer->applyTransformation(transforming, mapped);
    if (mapped.size() != count) {
        return false;
    }
    // A good fit may leave a wrong landmark pair off its target; a failed one misses most.
    std::vector<double> errors;
    for (size_t i = 0; i < count; ++i) {
        errors.push_back(cv::norm(mapped[i] - target[i]));
    }
    // For an even count this picks the upper of the two middle misses; with 6 landmarks it is the
    // fourth-smallest (index 3).
    std::nth_element(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(count / 2),
                     errors.end());
    return errors[count / 2] <= kSplineLandmarkError;
}

// `predicted` is cleared first, so on failure it is left empty. On success it holds `points`
// mapped through the spline fitted from `from` to `to`, index-aligned with `points`. The callers
// erase from both lists together to keep that alignment.
float MoleMatching::estimateAndApply(const PointList& from, const PointList& to,
                                     const PointList& points, PointList& predicted) {
    predicted.clear();
    if (points.empty() || !estimateSpline(from, to, tpsRegularisation(from))) {
        return -1.0f;
    }
    return tps_transformer->applyTransformation(points, predicted);
}

// OpenCV and allocation failures are passed to failRun together with the four lists, and the
// result is then -1. Other exceptions are not caught here.
int MoleMatching::completeMatches(PointList& matchedRef, PointList& matchedMov,
                                  PointList& unmatchedRef, PointList& unmatchedMov) {
    try {
        return completeAll(matchedRef, matchedMov, unmatchedRef, unmatchedMov);
    } catch (const cv::Exception& error) {
        failRun("completeMatches", error, matchedRef, matchedMov, unmatchedRef, unmatchedMov);
    } catch (const std::bad_alloc& error) {
        failRun("completeMatches", error, matchedRef, matchedMov, unmatchedRef, unmatchedMov);
    }
    return -1;
}

// Without both processed images, the run returns -1 before anything is recorded. The already
// matched pairs are recorded first, and pairs recovered later are appended to matchedRef and
// matchedMov and recorded right after them. So the first matchedRef.size() recorded entries are
// always the landmarks that writeOutputs splits off.
int MoleMatching::completeAll(PointList& matchedRef, PointList& matchedMov, PointList& unmatchedRef,
                              PointList& unmatchedMov) {
    if (refImageProcessed.empty() || movingImageProcessed.empty()) {
        return -1;
    }
    matchColours();
    for (size_t k = 0; k < matchedRef.size() && k < matchedMov.size(); ++k) {
        recordDetectedPair(matchedRef[k], matchedMov[k]);
    }
    PointList molePairsRef;
    PointList molePairsMov;
    // Fewer than two landmarks, or nothing left unmatched: outputs are written with no mole pairs,
    // and the result is still -1.
    if (matchedRef.size() < 2 || (unmatchedRef.empty() && unmatchedMov.empty())) {
        writeOutputs(matchedRef.size(), molePairsRef, molePairsMov);
        return -1;
    }
    // Recovery pairs moles of the two photographs with each other, so it needs moles left on
    // both sides; new and gone moles need only one.
    if (!unmatchedRef.empty() && !unmatchedMov.empty()) {
        // Each recovery step adds landmarks, so later splines are fitted on more pairs. A rejected
        // spline in recoverMatches ends the run with only landmark values stored. A rejected
        // spline in pairMoles returns -1 with no outputs written at all.
        pairFirstRecovery(matchedRef, matchedMov, unmatchedRef, unmatchedMov);
        if (!unmatchedMov.empty() &&
            recoverMatches(matchedMov, matchedRef, unmatchedMov, unmatchedRef, 1) == -1) {
            return endAfterRejectedSpline(matchedRef.size());
        }
        if (!unmatchedRef.empty() &&
            recoverMatches(matchedRef, matchedMov, unmatchedRef, unmatchedMov, 0) == -1) {
            return endAfterRejectedSpline(matchedRef.size());
        }
        if (!unmatchedMov.empty() && !unmatchedRef.empty() &&
            !pairMoles(matchedMov, matchedRef, unmatchedMov, unmatchedRef, true, molePairsRef,
                       molePairsMov)) {
            return -1;
        }
        if (!unmatchedRef.empty() && !unmatchedMov.empty() &&
            !pairMoles(matchedRef, matchedMov, unmatchedRef, unmatchedMov, false, molePairsRef,
                       molePairsMov)) {
            return -1;
        }
    }
    // Both calls always run, and the outputs are written either way. The result is 1 only when
    // both found a spline.
    const bool newPredicted =
        addNewMoles(matchedRef, matchedMov, unmatchedMov, molePairsRef, molePairsMov);
    const bool gonePredicted =
        addGoneMoles(matchedRef, matchedMov, unmatchedRef, molePairsRef, molePairsMov);
    writeOutputs(matchedRef.size(), molePairsRef, molePairsMov);
    return newPredicted && gonePredicted ? 1 : -1;
}

// Maps the unmatched moving moles into the reference image. Each unmatched reference mole inside
// the body is then paired with the moving mole whose prediction lies nearest, within 5 pixels. If
// the spline is rejected, nothing changes and nothing is reported.
void MoleMatching::pairFirstRecovery(PointList& matchedRef, PointList& matchedMov,
                                     PointList& unmatchedRef, PointList& unmatchedMov) {
    PointList predicted;
    const float cost = estimateAndApply(matchedMov, matchedRef, unmatchedMov, predicted);
    if (!splineAccepted(cost)) {
        return;
    }
    for (size_t v = 0; v < unmatchedRef.size();) {
        const cv::Point2f point = unmatchedRef[v];
        const auto nearest = insideWithBody(point, refImageProcessed, refImageBodyMask)
                                 ? MoleGeometry::nearestWithin(point, predicted, kLandmarkRadius)
                                 : std::nullopt;
        if (!nearest) {
            ++v;
            continue;
        }
        const cv::Point2f partner = unmatchedMov[*nearest];
        matchedRef.push_back(point);
        matchedMov.push_back(partner);
        recordDetectedPair(point, partner);
        eraseAt(unmatchedRef, v);
        // `nearest` indexes both `predicted` and `unmatchedMov`, so the two lists are erased
        // together.
        eraseAt(unmatchedMov, *nearest);
        eraseAt(predicted, *nearest);
    }
}

// Direction 1 means A is the moving side. Unmatched A moles are mapped into B's image. Each
// prediction inside that image is paired first with an unmatched B mole within 5 pixels of
// comparable area, and otherwise with a mole re-detected around the prediction. The result is -1
// only when the spline is rejected.
int MoleMatching::recoverMatches(PointList& a, PointList& b, PointList& unmatchedA,
                                 PointList& unmatchedB, int direction) {
    const bool aIsMoving = direction == 1;
    const cv::Mat& target = aIsMoving ? refImageProcessed : movingImageProcessed;
    PointList predicted;
    if (!splineAccepted(estimateAndApply(a, b, unmatchedA, predicted))) {
        return -1;
    }
    const auto sideA = [&](cv::Point2f p) { return aIsMoving ? movingSide(p) : referenceSide(p); };
    const auto sideB = [&](cv::Point2f p) { return aIsMoving ? referenceSide(p) : movingSide(p); };
    // recordPair always takes the reference side first, so the arguments are swapped when A is
    // moving.
    const auto record = [&](const PairSide& fromA, const PairSide& fromB) {
        if (aIsMoving) {
            recordPair(fromB, fromA, cv::RotatedRect());
        } else {
            recordPair(fromA, fromB, cv::RotatedRect());
        }
    };

    for (size_t i = 0; i < predicted.size() && i < unmatchedA.size();) {
        const cv::Point2f p = predicted[i];
        // Only the image bounds are checked here, not the body mask.
        if (!insideImage(p, target)) {
            ++i;
            continue;
        }
        const PairSide own = sideA(unmatchedA[i]);
        const auto nearest = MoleGeometry::nearestWithin(p, unmatchedB, kLandmarkRadius);
        if (nearest) {
            const PairSide other = sideB(unmatchedB[*nearest]);
            if (areasComparable(other.contour, own.contour)) {
                b.push_back(unmatchedB[*nearest]);
                a.push_back(unmatchedA[i]);
                record(own, other);
                eraseAt(unmatchedB, *nearest);
                eraseAt(unmatchedA, i);
                eraseAt(predicted, i);
                continue;
            }
        }
        // A re-detected side carries the window detection's contour and score, not an entry from
        // points1 or points2.
        const auto found = redetectNear(p, target);
        size_t known = 0;
        // A mole already paired cannot be paired again; an unmatched one found again this way is
        // paired once, as the re-detected mole.
        if (found && areasComparable(found->second.contour, own.contour) &&
            !sameMoleAsOneOf(*found, b, !aIsMoving, known)) {
            // `known` now points at the unmatched B mole found again. It is removed so that the
            // same mole cannot be paired a second time later.
            if (sameMoleAsOneOf(*found, unmatchedB, !aIsMoving, known)) {
                eraseAt(unmatchedB, known);
            }
            b.push_back(found->first);
            a.push_back(unmatchedA[i]);
            record(own, found->second);
            eraseAt(unmatchedA, i);
            eraseAt(predicted, i);
            continue;
        }
        ++i;
    }
    return 1;
}

// The 30 by 30 window has its top-left corner 15 pixels up and left of the prediction, truncated.
// For example, (100.7, 40.2) gives a window at (85, 25). Nothing is returned when clipRect yields
// no window or no re-detected centroid lies within 5 pixels.
std::optional<std::pair<cv::Point2f, MoleMatching::PairSide>>
MoleMatching::redetectNear(cv::Point2f predicted, const cv::Mat& image) {
    const cv::Rect around(static_cast<int>(predicted.x - 15), static_cast<int>(predicted.y - 15),
                          30, 30);
    const auto window = MoleDetector::clipRect(around, image);
    if (!window) {
        return std::nullopt;
    }
    const cv::Mat windowImage = preprocessImage(image(*window).clone());
    ContourList found;
    detect(windowImage, moleDetection, found);
    // The scores are copied straight after detect, because moleDetection is a member reused by
    // every call. They are read by the same index as `found`, and a missing score counts as 0.
    const std::vector<float> windowScores = moleDetection.sorted_scores;

    PointList centres;
    for (Contour& contour : found) {
        for (cv::Point& point : contour) {
            // Contours are shifted from window coordinates back to full-image coordinates before
            // their centroids are taken.
            point += window->tl();
        }
        centres.push_back(centroidOf(contour));
    }
    const auto nearest = MoleGeometry::nearestWithin(predicted, centres, kLandmarkRadius);
    if (!nearest) {
        return std::nullopt;
    }
    const float score = *nearest < windowScores.size() ? windowScores[*nearest] : 0.0f;
    return std::make_pair(centres[*nearest], PairSide{found[*nearest], score, true});
}

// A known point matches when it lies within 3 pixels of the re-detected centre, when its detected
// contour holds that centre, or when the re-detected contour holds the point. A point on an
// outline counts as held. `index` is set only on a match.
bool MoleMatching::sameMoleAsOneOf(const std::pair<cv::Point2f, PairSide>& found,
                                   const PointList& points, bool movingSide, size_t& index) const {
    for (size_t i = 0; i < points.size(); ++i) {
        if (cv::norm(points[i] - found.first) <= kSameMoleDistance) {
            index = i;
            return true;
        }
        // A detected mole whose outline holds the re-detected centre, or the other way round.
        const PairSide known = movingSide ? this->movingSide(points[i]) : referenceSide(points[i]);
        if ((known.detected && !known.contour.empty() &&
             cv::pointPolygonTest(known.contour, found.first, false) >= 0) ||
            (!found.second.contour.empty() &&
             cv::pointPolygonTest(found.second.contour, points[i], false) >= 0)) {
            index = i;
            return true;
        }
    }
    return false;
}

// Works like recovery, but the pairs found become mole pairs of kind Recovered rather than
// landmarks. It uses the 15-pixel radius and requires the prediction to fall inside the target
// body mask. It returns false only when the spline is rejected.
bool MoleMatching::pairMoles(const PointList& landmarksFrom, const PointList& landmarksTo,
                             PointList& unmatchedFrom, PointList& unmatchedTo, bool fromMoving,
                             PointList& molePairsRef, PointList& molePairsMov) {
    PointList predicted;
    if (!splineAccepted(estimateAndApply(landmarksFrom, landmarksTo, unmatchedFrom, predicted))) {
        return false;
    }
    const cv::Mat& target = fromMoving ? refImageProcessed : movingImageProcessed;
    const cv::Mat& targetBody = fromMoving ? refImageBodyMask : movImageBodyMask;
    for (size_t i = 0; i < predicted.size() && i < unmatchedFrom.size();) {
        const auto nearest =
            insideWithBody(predicted[i], target, targetBody)
                ? MoleGeometry::nearestWithin(predicted[i], unmatchedTo, kMoleRadius)
                : std::nullopt;
        if (!nearest) {
            ++i;
            continue;
        }
        // Ref and mov are kept in photograph order, whichever side the spline starts from.
        const cv::Point2f ref = fromMoving ? unmatchedTo[*nearest] : unmatchedFrom[i];
        const cv::Point2f mov = fromMoving ? unmatchedFrom[i] : unmatchedTo[*nearest];
        if (!areasComparable(referenceSide(ref).contour, movingSide(mov).contour)) {
            ++i;
            continue;
        }
        molePairsRef.push_back(ref);
        molePairsMov.push_back(mov);
        molePairKinds.push_back(MolePairKind::Recovered);
        recordDetectedPair(ref, mov);
        eraseAt(unmatchedTo, *nearest);
        eraseAt(unmatchedFrom, i);
        eraseAt(predicted, i);
    }
    return true;
}

// Moles seen only in the moving image are mapped into the reference image. The predicted point
// becomes the reference position of a New pair. Any non-negative spline result is accepted, a
// looser test than splineAccepted. Moles predicted outside the reference body stay unmatched.
bool MoleMatching::addNewMoles(const PointList& matchedRef, const PointList& matchedMov,
                               PointList& unmatchedMov, PointList& molePairsRef,
                               PointList& molePairsMov) {
    if (unmatchedMov.empty()) {
        return true;
    }
    PointList predicted;
    if (estimateAndApply(matchedMov, matchedRef, unmatchedMov, predicted) < 0) {
        return false;
    }
    for (size_t i = 0; i < predicted.size() && i < unmatchedMov.size();) {
        const cv::Point2f p = predicted[i];
        if (!insideWithBody(p, refImageProcessed, refImageBodyMask)) {
            ++i;
            continue;
        }
        const PairSide mov = movingSide(unmatchedMov[i]);
        // The moving outline's minimum-area box, moved to the predicted centre, is passed as the
        // box for the side that has no outline.
        cv::RotatedRect box =
            mov.contour.empty() ? cv::RotatedRect() : cv::minAreaRect(mov.contour);
        box.center = p;
        molePairsRef.push_back(p);
        molePairsMov.push_back(unmatchedMov[i]);
        molePairKinds.push_back(MolePairKind::New);
        recordPair(PairSide{}, mov, box);
        eraseAt(unmatchedMov, i);
        eraseAt(predicted, i);
    }
    return true;
}

// Mirror of addNewMoles: moles seen only in the reference image are mapped into the moving image
// and recorded as Gone pairs.
bool MoleMatching::addGoneMoles(const PointList& matchedRef, const PointList& matchedMov,
                                PointList& unmatchedRef, PointList& molePairsRef,
                                PointList& molePairsMov) {
    if (unmatchedRef.empty()) {
        return true;
    }
    PointList predicted;
    if (estimateAndApply(matchedRef, matchedMov, unmatchedRef, predicted) < 0) {
        return false;
    }
    for (size_t i = 0; i < predicted.size() && i < unmatchedRef.size();) {
        const cv::Point2f p = predicted[i];
        if (!insideWithBody(p, movingImageProcessed, movImageBodyMask)) {
            ++i;
            continue;
        }
        const PairSide ref = referenceSide(unmatchedRef[i]);
        cv::RotatedRect box =
            ref.contour.empty() ? cv::RotatedRect() : cv::minAreaRect(ref.contour);
        box.center = p;
        molePairsRef.push_back(unmatchedRef[i]);
        molePairsMov.push_back(p);
        molePairKinds.push_back(MolePairKind::Gone);
        recordPair(ref, PairSide{}, box);
        eraseAt(unmatchedRef, i);
        eraseAt(predicted, i);
    }
    return true;
}

// The weights sum to 1, so values that are already normalised give a result in [0, 1]. For
// example, area 1, diameter 0.5 and colours 0 give 0.775. `pair` must be a valid index into all
// five lists.
double MoleMatching::changeValue(size_t pair) const {
    return 0.7 * area_changes[pair] + 0.15 * diam_changes[pair] + 0.05 * blue_changes[pair] +
           0.05 * green_changes[pair] + 0.05 * red_changes[pair];
}

// Each measure is scaled on its own, so a change of 1 means the largest change of that kind in
// this run.
void MoleMatching::normaliseChanges() {
    for (auto* list : {&area_changes, &diam_changes, &blue_changes, &green_changes, &red_changes}) {
        normaliseMinMax(*list);
    }
}

// Stores only landmark values: change values for the first landmarkCount pairs, plus every
// recorded score after normalisation. No mole positions or mole values are written.
int MoleMatching::endAfterRejectedSpline(size_t landmarkCount) {
    normaliseChanges();
    for (size_t i = 0; i < landmarkCount && i < area_changes.size(); ++i) {
        landmarksChangeValues.push_back(changeValue(i));
    }
    for (auto* list : {&scores, &refScores, &movScores}) {
        normaliseMinMax(*list);
    }
    landmarksScores = scores;
    refLandmarksScores = refScores;
    movLandmarksScores = movScores;
    return -1;
}

// Positions are stored as fractions of their image's size; for example, x = 320 in a 640-wide
// image gives 0.5. Mole pair j matches recorded entry landmarkCount + j, because pairMoles,
// addNewMoles and addGoneMoles record exactly one pair per mole pair they push.
void MoleMatching::writeOutputs(size_t landmarkCount, const PointList& molePairsRef,
                                const PointList& molePairsMov) {
    const auto refCols = static_cast<float>(refImageProcessed.cols);
    const auto refRows = static_cast<float>(refImageProcessed.rows);
    const auto movCols = static_cast<float>(movingImageProcessed.cols);
    const auto movRows = static_cast<float>(movingImageProcessed.rows);
    for (size_t i = 0; i < molePairsRef.size() && i < molePairsMov.size(); ++i) {
        xRefMoles.push_back(molePairsRef[i].x / refCols);
        yRefMoles.push_back(molePairsRef[i].y / refRows);
        xMovMoles.push_back(molePairsMov[i].x / movCols);
        yMovMoles.push_back(molePairsMov[i].y / movRows);
    }
    normaliseChanges();
    for (auto* list : {&scores, &refScores, &movScores}) {
        normaliseMinMax(*list);
    }
    for (size_t i = 0; i < scores.size() && i < area_changes.size(); ++i) {
        // Entries below landmarkCount go to the landmark lists, and the rest go to the mole lists
        // in the same order.
        const bool landmark = i < landmarkCount;
        (landmark ? landmarksChangeValues : molesChangeValues).push_back(changeValue(i));
        (landmark ? landmarksScores : molesScores).push_back(scores[i]);
        (landmark ? refLandmarksScores : refMolesScores).push_back(refScores[i]);
        (landmark ? movLandmarksScores : movMolesScores).push_back(movScores[i]);
    }
}

} // namespace cutivo
