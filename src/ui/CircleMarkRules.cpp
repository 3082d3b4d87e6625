/*
 * Keeps one visibility flag per mark plus the list of displayed positions. Both show calls rebuild
 * the flags and the list together, while setCircleViewsHidden changes only the flags and leaves
 * displayed_ as the last show call built it.
 */
#include "ui/CircleMarkRules.h"

namespace cutivo {

int CircleMarkRules::addMark() {
    visible_.append(false);
    return count() - 1;
}

void CircleMarkRules::clear() {
    visible_.clear();
    displayed_.clear();
}

void CircleMarkRules::showCirclesAboveCount(double count) {
    currentCount_ = count;
    displayed_.clear();
    for (int i = 0; i < visible_.size(); ++i) {
        // The count is a double, so 2.5 shows positions 0, 1 and 2.
        visible_[i] = i < count;
        if (visible_[i]) {
            displayed_.append(i);
        }
    }
}

void CircleMarkRules::showCirclesAtIndices(const QList<int>& indices) {
    displayed_.clear();
    visible_.fill(false);
    for (int index : indices) {
        // Out-of-range and repeated positions are skipped, so [3, 3, -1] with four marks shows
        // only position 3.
        if (index >= 0 && index < visible_.size() && !visible_[index]) {
            visible_[index] = true;
            displayed_.append(index);
        }
    }
}

void CircleMarkRules::toggleCircleViews() {
    hideCircles_ = !hideCircles_;
    if (hideCircles_) {
        setCircleViewsHidden(true);
    } else {
        // Showing the marks again replays currentCount_ from the last showCirclesAboveCount, not
        // any index list given since then.
        showCirclesAboveCount(currentCount_);
    }
}

void CircleMarkRules::setCircleViewsHidden(bool hidden) {
    for (bool& visible : visible_) {
        visible = !hidden;
    }
}

} // namespace cutivo
