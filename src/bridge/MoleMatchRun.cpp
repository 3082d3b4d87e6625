/*
 * Runs the mole engine on two pictures and reshapes its parallel result arrays into
 * MatchedMolePair records for the compare screen. pairsOf reads landmarks first and then moles,
 * gives each the change figures that MatchPairs lists in that same order plus a growth figure from
 * the engine's contours, and sorts the pairs by score. run converts both pictures, calls the
 * engine through ImageBridge, times it, and crops both original pictures around every pair.
 */
#include "bridge/MoleMatchRun.h"

#include <QElapsedTimer>
#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "bridge/ImageBridge.h"
#include "engine/MatchPairs.h"
#include "engine/MoleDetectionMacWrapper.h"
#include "log/Log.h"
#include "picture/MatchPictureUtil.h"

namespace cutivo {

namespace {

// A detected mole is found again by its centroid, which the run stored as a fraction.
constexpr float kSamePointPixels = 1.0f;

// A shorter array yields a zero-valued entry instead of reading past its end.
template <typename T> T valueAt(const std::vector<T>& values, size_t i) {
    return i < values.size() ? values[i] : T{};
}

// An unknown or empty kind string keeps the kind already set.
MolePairKind kindOf(const std::string& kind, MolePairKind fallback) {
    if (kind == "new") {
        return MolePairKind::New;
    }
    if (kind == "gone") {
        return MolePairKind::Gone;
    }
    if (kind == "landmark") {
        return MolePairKind::Landmark;
    }
    if (kind == "mole") {
        return MolePairKind::Mole;
    }
    return fallback;
}

// The outline area (minimum-area rectangle, as the change measures take it) of the detected
// mole at that fraction of the image, or none.
std::optional<double> outlineArea(const PointList& points, const ContourList& contours,
                                  const cv::Mat& image, QPointF fraction) {
    if (image.empty()) {
        return std::nullopt;
    }
    // Converts the stored fraction back to pixels of the processed image. A point within 1 pixel
    // counts as the same mole, and the first such point with a contour wins.
    const cv::Point2f pixel(float(fraction.x()) * float(image.cols),
                            float(fraction.y()) * float(image.rows));
    for (size_t i = 0; i < points.size() && i < contours.size(); ++i) {
        if (cv::norm(points[i] - pixel) < kSamePointPixels && !contours[i].empty()) {
            const cv::RotatedRect box = cv::minAreaRect(contours[i]);
            return double(box.size.width) * double(box.size.height);
        }
    }
    return std::nullopt;
}

void addGrowth(const MoleMatching& engine, MatchedMolePair& pair) {
    if (!pair.seenOnBoth()) {
        return;
    }
    const auto before =
        outlineArea(engine.points1, engine.contours1, engine.refImageProcessed, pair.reference);
    const auto after =
        outlineArea(engine.points2, engine.contours2, engine.movingImageProcessed, pair.moving);
    // Growth is the after area over the before area, minus one: 40 then 60 gives 0.5. A zero or
    // missing area leaves growth empty.
    if (before && after && *before > 0.0) {
        pair.growth = *after / *before - 1.0;
    }
}

void copyChange(const MatchPairs::Pair& from, MatchedMolePair& to) {
    to.kind = kindOf(from.kind, to.kind);
    to.change = from.change;
    to.area = from.area;
    to.diameter = from.diameter;
    to.blue = from.blue;
    to.green = from.green;
    to.red = from.red;
}

} // namespace

std::vector<MatchedMolePair> MoleMatchRun::pairsOf(const MoleMatching& engine) {
    const std::vector<MatchPairs::Pair> measured = MatchPairs::of(engine);
    // MatchPairs lists the landmark measures first, so the measures for mole k sit at this count
    // plus k.
    const size_t measuredLandmarks = engine.landmarksChangeValues.size();
    std::vector<MatchedMolePair> pairs;
    const size_t landmarks = std::min(engine.xRefLandmarks.size(), engine.xMovLandmarks.size());
    for (size_t i = 0; i < landmarks; ++i) {
        MatchedMolePair pair;
        pair.kind = MolePairKind::Landmark;
        pair.reference = {valueAt(engine.xRefLandmarks, i), valueAt(engine.yRefLandmarks, i)};
        pair.moving = {valueAt(engine.xMovLandmarks, i), valueAt(engine.yMovLandmarks, i)};
        pair.score = valueAt(engine.landmarksScores, i);
        // Landmarks beyond the measured count keep zero change figures.
        if (i < measuredLandmarks && i < measured.size()) {
            copyChange(measured[i], pair);
        }
        addGrowth(engine, pair);
        pairs.push_back(pair);
    }
    const size_t moles = std::min(engine.xRefMoles.size(), engine.xMovMoles.size());
    for (size_t k = 0; k < moles; ++k) {
        MatchedMolePair pair;
        pair.reference = {valueAt(engine.xRefMoles, k), valueAt(engine.yRefMoles, k)};
        pair.moving = {valueAt(engine.xMovMoles, k), valueAt(engine.yMovMoles, k)};
        pair.score = valueAt(engine.molesScores, k);
        if (measuredLandmarks + k < measured.size()) {
            copyChange(measured[measuredLandmarks + k], pair);
        }
        addGrowth(engine, pair);
        pairs.push_back(pair);
    }
    // The stable sort keeps the landmark-then-mole order among equal scores, so the index order is
    // reproducible.
    std::stable_sort(
        pairs.begin(), pairs.end(),
        [](const MatchedMolePair& a, const MatchedMolePair& b) { return a.score > b.score; });
    return pairs;
}

MoleMatchResult MoleMatchRun::run(const QImage& left, const QImage& right) {
    QElapsedTimer total;
    total.start();
    MoleMatchResult result;
    // A null picture returns an empty result with both timings at 0.
    if (left.isNull() || right.isNull()) {
        return result;
    }
    const QImage reference = MatchPictureUtil::imageConvertForFBI(left);
    const QImage moving = MatchPictureUtil::imageConvertForFBI(right);
    QElapsedTimer engineTimer;
    // The engine time covers the wrapper's construction, the run and pairsOf, but not the picture
    // conversions.
    engineTimer.start();
    MoleDetectionMacWrapper wrapper;
    const MoleDetectionMacWrapper::TupleArrays tuples =
        ImageBridge::findMolesForImage(wrapper, reference, moving);
    result.pairs = pairsOf(wrapper.wrapped);
    result.engineSeconds = double(engineTimer.nsecsElapsed()) / 1e9;
    // A count mismatch is only logged; the pairs are still returned and cropped.
    if (result.pairs.size() != tuples[0].size()) {
        LOG_WARNING("mole match: {} pairs beside {} tuples", result.pairs.size(), tuples[0].size());
    }
    for (const MatchedMolePair& pair : result.pairs) {
        // Crops are cut from the original pictures, not the converted ones, at each pair's
        // fractional position.
        result.leftCrops.append(
            MatchPictureUtil::cropImageFromSource(left, pair.reference.x(), pair.reference.y()));
        result.rightCrops.append(
            MatchPictureUtil::cropImageFromSource(right, pair.moving.x(), pair.moving.y()));
    }
    result.totalSeconds = double(total.nsecsElapsed()) / 1e9;
    return result;
}

} // namespace cutivo
