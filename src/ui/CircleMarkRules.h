#pragma once

#include <QList>

namespace cutivo {

// Which circle marks of a body-part photograph are visible, free of widgets. Marks are added
// hidden; `showCirclesAboveCount(n)` shows exactly the marks before position n; toggling hides
// every mark, and toggling again brings back the last count.
class CircleMarkRules {
public:
    // Adds a hidden mark and returns its position.
    int addMark();
    void clear();

    void showCirclesAboveCount(double count);
    // Shows exactly the marks at these positions (in the order given).
    void showCirclesAtIndices(const QList<int>& indices);
    void toggleCircleViews();
    // Hides or shows every mark.
    void setCircleViewsHidden(bool hidden);

    int count() const { return static_cast<int>(visible_.size()); }
    bool isVisible(int index) const { return index >= 0 && index < count() && visible_[index]; }
    // The positions of the marks shown by the last count, in order.
    const QList<int>& displayed() const { return displayed_; }
    double currentCount() const { return currentCount_; }
    bool hideCircles() const { return hideCircles_; }

private:
    QList<bool> visible_;
    QList<int> displayed_;
    double currentCount_ = 0;
    bool hideCircles_ = false;
};

} // namespace cutivo
