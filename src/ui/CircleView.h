#pragma once

#include <QWidget>

namespace cutivo {

class CircleView;

// Told when a circle mark is clicked (the click has selected it already).
class CircleViewDelegate {
public:
    virtual ~CircleViewDelegate() = default;
    virtual void didClickCircle(CircleView& circle) = 0;
};

// A circle mark over a detected mole: a 2-point oval inset 2 points, turquoise, yellow while
// selected; a click selects it and tells the delegate.
class CircleView : public QWidget {
    Q_OBJECT
public:
    CircleView(const QRect& frame, double score, CircleViewDelegate* delegate,
               QWidget* parent = nullptr);

    double score() const { return score_; }
    bool selectedState() const { return selected_; }
    void setSelectedState(bool selected);
    static QColor strokeColor(bool selected);
    // Another colour for the unselected mark, and a dashed ring for a position that is only
    // predicted (the mole is not on this photograph).
    void setMarkStyle(const QColor& colour, bool dashed);
    QColor markColor() const { return colour_; }
    bool isDashed() const { return dashed_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    double score_;
    CircleViewDelegate* delegate_;
    bool selected_ = false;
    QColor colour_;
    bool dashed_ = false;
};

} // namespace cutivo
