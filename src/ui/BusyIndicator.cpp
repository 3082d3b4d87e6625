/*
 * Draws a spinner whose arc moves on 12 degrees every 30 ms while the timer runs. The timer lambda
 * advances angle_ and asks for a repaint, and paintEvent draws the track and the arc from that
 * angle. Stopping only halts the timer, so the widget stays shown with its arc frozen.
 */
#include "ui/BusyIndicator.h"

#include <QPainter>

#include "core/NamedColors.h"

namespace cutivo {

BusyIndicator::BusyIndicator(int side, QWidget* parent)
    : QWidget(parent) {
    setFixedSize(side, side);
    timer_.setInterval(30);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // The modulo keeps the angle within 0 to 354, so it cannot grow without bound however long
        // the spinner runs.
        angle_ = (angle_ + 12) % 360;
        update();
    });
}

void BusyIndicator::startAnimation() {
    timer_.start();
    show();
}

void BusyIndicator::stopAnimation() {
    timer_.stop();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is a tenth of the side but at least 2, so a 40-point spinner draws a 4-point ring.
    const qreal pen = qMax(2.0, width() / 10.0);
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    painter.setPen(QPen(NamedColors::lighterSelectionGray(), pen));
    painter.drawEllipse(box);
    painter.setPen(QPen(NamedColors::turquoiseColor(), pen, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, counter-clockwise, so the negated angle turns
    // the 100-degree arc clockwise.
    painter.drawArc(box, -angle_ * 16, 100 * 16);
}

} // namespace cutivo
