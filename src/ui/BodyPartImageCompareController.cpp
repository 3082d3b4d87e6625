/*
 * Keeps the mole-match state of the compare screen and drives a BodyPartImageCompareSurface with
 * every visible change. beginMoleMatch hands out a run number, and applyResult accepts a result
 * only with that number; it then stores the pairs and crops, adds one mark per pair on each side
 * under the same index, and sets the slider to half the pairs. The slider value, the lesion
 * toggle, the change filter and the growth threshold all feed shownPairs. The table rows and the
 * visible marks both follow that list, so rows map to pair indices through it. clearMatch resets
 * all of this and redraws the surface to match.
 */
#include "ui/BodyPartImageCompareController.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace cutivo {

namespace {

// Examples: 0.25 gives "+25 %", 0 gives "+0 %", and -0.1 gives "-10 %" (the minus sign comes from
// the rounded number).
QString percent(double fraction) {
    return QStringLiteral("%1%2 %").arg(fraction >= 0 ? "+" : "").arg(std::lround(fraction * 100));
}

} // namespace

BodyPartImageCompareController::BodyPartImageCompareController(BodyPartImageCompareSurface& surface)
    : surface_(surface) {}

// Run numbers start at 1 and only grow, so 0 can mean "nothing started" and "no run" at the same
// time; a second press while a run is going is refused.
quint64 BodyPartImageCompareController::beginMoleMatch(bool leftShown, bool rightShown) {
    if (!leftShown || !rightShown || isRunning()) {
        return 0;
    }
    clearMatch();
    runningId_ = nextRunId_++;
    surface_.setMatchRunning(true);
    return runningId_;
}

bool BodyPartImageCompareController::applyResult(quint64 runId, MoleMatchResult result) {
    // When idle runningId_ is 0, so without the first test a result carrying 0 would be taken as
    // current.
    if (runId == 0 || runId != runningId_) {
        return false;
    }
    runningId_ = 0;
    pairs_ = std::move(result.pairs);
    leftCrops_ = std::move(result.leftCrops);
    rightCrops_ = std::move(result.rightCrops);
    hasResult_ = true;
    // Both marks of a pair get index i, which is how a mark finds its partner on the other
    // photograph.
    for (int i = 0; i < int(pairs_.size()); ++i) {
        surface_.addCircle(CompareSide::Left, i, pairs_[i].reference, pairs_[i].kind);
        surface_.addCircle(CompareSide::Right, i, pairs_[i].moving, pairs_[i].kind);
    }
    surface_.setMatchRunning(false);
    const int count = int(pairs_.size());
    // With 7 pairs the slider gets range 0…7 and value 3. moleSliderAction then shows pairs 0–2
    // and fills the table.
    surface_.setSlider(count, count / 2);
    moleSliderAction(count / 2);
    surface_.showMatchControls(true);
    return true;
}

void BodyPartImageCompareController::abandonMatch() {
    // Read before runningId_ is reset, so the surface stops its progress indicator only if a run
    // was actually going.
    const bool wasRunning = isRunning();
    runningId_ = 0;
    clearMatch();
    if (wasRunning) {
        surface_.setMatchRunning(false);
    }
}

void BodyPartImageCompareController::clearMatch() {
    // The floating view and marks go before the pairs do, because surface calls may still look up
    // pairs by index.
    surface_.hideFloatingView();
    surface_.removeAllCircles();
    pairs_.clear();
    leftCrops_.clear();
    rightCrops_.clear();
    hasResult_ = false;
    sliderValue_ = 0.0;
    masterSelectedRow_ = -1;
    selectedPair_ = -1;
    surface_.setSlider(0, 0);
    surface_.showMatchControls(false);
    surface_.reloadTable();
}

void BodyPartImageCompareController::moleSliderAction(double value) {
    // A NaN or infinite value becomes 0. The result is then clamped to 0…pair count, so 9.5 with 7
    // pairs becomes 7.
    if (!std::isfinite(value)) {
        value = 0.0;
    }
    sliderValue_ = std::clamp(value, 0.0, sliderMaximum());
    applyVisibility();
    surface_.reloadTable();
}

void BodyPartImageCompareController::toggleLesions() {
    // This changes only the marks; the table keeps its rows, so it is not reloaded.
    lesionsHidden_ = !lesionsHidden_;
    applyVisibility();
}

void BodyPartImageCompareController::setFilter(ChangeFilter filter) {
    filter_ = filter;
    applyVisibility();
    surface_.reloadTable();
}

void BodyPartImageCompareController::setGrowthThreshold(double threshold) {
    // A negative value becomes 0, and a non-finite one falls back to 0.25.
    growthThreshold_ =
        std::isfinite(threshold) ? std::max(0.0, threshold) : kDefaultGrowthThreshold;
    // Only the Grown filter reads the threshold, so other filters need no redraw.
    if (filter_ == ChangeFilter::Grown) {
        applyVisibility();
        surface_.reloadTable();
    }
}

bool BodyPartImageCompareController::passesFilter(int index) const {
    if (index < 0 || index >= int(pairs_.size())) {
        return false;
    }
    const MatchedMolePair& pair = pairs_[index];
    switch (filter_) {
    case ChangeFilter::All:
        return true;
    case ChangeFilter::New:
        return pair.kind == MolePairKind::New;
    case ChangeFilter::Gone:
        return pair.kind == MolePairKind::Gone;
    case ChangeFilter::Grown:
        // A pair without a growth value never counts as grown.
        return pair.growth.has_value() && *pair.growth >= growthThreshold_;
    }
    return false;
}

// With every pair allowed, the slider decides: pair i shows exactly when i < value, so a
// fractional value rounds the number of rows up. A filter shows every pair that passes it.
QList<int> BodyPartImageCompareController::shownPairs() const {
    QList<int> shown;
    for (int i = 0; i < int(pairs_.size()); ++i) {
        if (filter_ == ChangeFilter::All ? i < sliderValue_ : passesFilter(i)) {
            shown.append(i);
        }
    }
    return shown;
}

QList<int> BodyPartImageCompareController::shownCircles() const {
    return lesionsHidden_ ? QList<int>() : shownPairs();
}

void BodyPartImageCompareController::applyVisibility() {
    surface_.showCircles(shownCircles());
}

// Recomputes shownPairs on each call, so the mapping always follows the current slider and filter.
int BodyPartImageCompareController::pairIndexForRow(int row) const {
    const QList<int> shown = shownPairs();
    return row >= 0 && row < shown.size() ? shown.at(row) : -1;
}

int BodyPartImageCompareController::rowForPair(int index) const {
    return int(shownPairs().indexOf(index));
}

bool BodyPartImageCompareController::isRowHighlighted(int row) const {
    // masterSelectedRow_ holds a pair index, not a row, so it is compared with the pair behind
    // `row`.
    return masterSelectedRow_ >= 0 && pairIndexForRow(row) == masterSelectedRow_;
}

void BodyPartImageCompareController::selectMoleMatchRow(int row) {
    // A row outside the shown pairs changes nothing. A valid row always opens the floating view
    // beside the left mark.
    const int index = pairIndexForRow(row);
    if (index < 0) {
        return;
    }
    masterSelectedRow_ = index;
    selectPair(index);
    surface_.showFloatingView(index, CompareSide::Left);
    surface_.reloadTable();
}

int BodyPartImageCompareController::didClickCircle(CircleRef circle) {
    const int index = highlightCircleView(circle);
    if (index < 0 || index >= int(pairs_.size())) {
        return index;
    }
    masterSelectedRow_ = index;
    // The row is scrolled to only while the current slider and filter show the pair.
    const int row = rowForPair(index);
    if (row >= 0) {
        surface_.scrollToRow(row);
    }
    surface_.showFloatingView(index, isCircleViewFromLeft(circle) ? CompareSide::Left
                                                                  : CompareSide::Right);
    surface_.reloadTable();
    return index;
}

int BodyPartImageCompareController::highlightCircleView(CircleRef circle) {
    // The left viewer's index wins when both know the mark.
    const int index = circle.leftIndex >= 0 ? circle.leftIndex : circle.rightIndex;
    if (index < 0 || index >= int(pairs_.size())) {
        selectPair(-1);
        return 0;
    }
    selectPair(index);
    return index;
}

bool BodyPartImageCompareController::isCircleViewFromLeft(CircleRef circle) {
    return circle.leftIndex >= 0 || circle.rightIndex < 0;
}

void BodyPartImageCompareController::selectPair(int index) {
    // Every mark on both sides is set, so passing -1 deselects them all.
    for (int i = 0; i < int(pairs_.size()); ++i) {
        surface_.setCircleSelected(CompareSide::Left, i, i == index);
        surface_.setCircleSelected(CompareSide::Right, i, i == index);
    }
    selectedPair_ = index;
}

bool BodyPartImageCompareController::isCircleSelected(CompareSide, int index) const {
    // The side is ignored: both marks of a pair share one selection.
    return index >= 0 && index == selectedPair_;
}

QString BodyPartImageCompareController::kindText(MolePairKind kind) {
    switch (kind) {
    case MolePairKind::New:
        return BodyPartImageCompareController::tr("New mole");
    case MolePairKind::Gone:
        return BodyPartImageCompareController::tr("Gone");
    case MolePairKind::Landmark:
    case MolePairKind::Mole:
        break;
    }
    return BodyPartImageCompareController::tr("Matched");
}

QString BodyPartImageCompareController::changeText(int index) const {
    if (index < 0 || index >= int(pairs_.size())) {
        return {};
    }
    const MatchedMolePair& pair = pairs_[index];
    QStringList parts{
        kindText(pair.kind),
        BodyPartImageCompareController::tr("change %1").arg(QString::number(pair.change, 'f', 2))};
    if (pair.growth) {
        parts << BodyPartImageCompareController::tr("area %1").arg(percent(*pair.growth));
    }
    parts << BodyPartImageCompareController::tr("size %1, colour %2")
                 .arg(QString::number(pair.diameter, 'f', 2),
                      QString::number((pair.blue + pair.green + pair.red) / 3.0, 'f', 2));
    return parts.join(QStringLiteral(" · "));
}

} // namespace cutivo
