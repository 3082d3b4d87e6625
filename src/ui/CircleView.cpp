/*
 * Paints a circle mark as an inset ring and turns a left click into selection plus a delegate
 * callback; other buttons go to the base widget. The chosen mark colour applies only while the
 * mark is unselected, since selection paints yellow, but any dashing stays either way.
 */
#include "ui/CircleView.h"

#include <QMouseEvent>
#include <QPainter>

#include "core/NamedColors.h"

namespace cutivo {

CircleView::CircleView(const QRect& frame, double score, CircleViewDelegate* delegate,
                       QWidget* parent)
    : QWidget(parent)
    , score_(score)
    , delegate_(delegate) {
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    colour_ = strokeColor(false);
}

void CircleView::setMarkStyle(const QColor& colour, bool dashed) {
    colour_ = colour;
    dashed_ = dashed;
    update();
}

void CircleView::setSelectedState(bool selected) {
    selected_ = selected;
    update();
}

QColor CircleView::strokeColor(bool selected) {
    return selected ? QColor(Qt::yellow) : NamedColors::turquoiseColor();
}

void CircleView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(selected_ ? strokeColor(true) : colour_, 2);
    if (dashed_) {
        pen.setStyle(Qt::DashLine);
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The 2-point inset keeps the 2-point pen inside the widget, so the ring is not clipped at the
    // edges.
    painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
}

void CircleView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Selection is set before the delegate runs, so the delegate sees the circle already selected;
    // nothing here deselects any other circle.
    setSelectedState(true);
    if (delegate_ != nullptr) {
        delegate_->didClickCircle(*this);
    }
}

} // namespace cutivo
