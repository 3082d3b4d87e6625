/*
 * Paints the viewer's artwork in code with QPainter: a dashed drop-area placeholder, a download
 * arrow on grey, and magnifier icons. Each image is drawn in logical units on a canvas scaled by
 * the pixel ratio, so it stays sharp on high-density screens. icon() gives each icon a 1x and a 2x
 * pixmap.
 */
#include "ui/ViewerArtwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "core/NamedColors.h"

namespace cutivo {

namespace {

// For example, 200x100 at ratio 2 is 400x200 pixels painted in 200x100 logical units; transparent,
// so unpainted areas show what lies beneath.
QImage canvas(QSize size, qreal pixelRatio) {
    QImage image(size * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    return image;
}

QPixmap iconPixmap(ViewerArtwork::Icon which, int side, qreal ratio) {
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is a tenth of the side: 2 units for the 20-unit icons.
    const qreal pen = side / 10.0;
    painter.setPen(QPen(NamedColors::darkBlue(), pen, Qt::SolidLine, Qt::RoundCap));
    // At side 20, the lens spans 2.4 to 13.4 on both axes.
    const QRectF lens(side * 0.12, side * 0.12, side * 0.55, side * 0.55);
    painter.drawEllipse(lens);
    // The handle starts just outside the rim on the diagonal (0.36·√2 ≈ 0.51 lens widths from the
    // centre, against a radius of 0.5) and runs to 90% of the side.
    painter.drawLine(lens.center() + QPointF(lens.width() * 0.36, lens.height() * 0.36),
                     QPointF(side * 0.9, side * 0.9));
    const QPointF c = lens.center();
    const qreal arm = lens.width() * 0.24;
    // Every icon but ZoomReset gets the horizontal bar; ZoomIn adds the vertical one to make a
    // plus, and ZoomReset gets a square instead.
    if (which != ViewerArtwork::Icon::ZoomReset) {
        painter.drawLine(c - QPointF(arm, 0), c + QPointF(arm, 0));
    }
    if (which == ViewerArtwork::Icon::ZoomIn) {
        painter.drawLine(c - QPointF(0, arm), c + QPointF(0, arm));
    }
    if (which == ViewerArtwork::Icon::ZoomReset) {
        painter.drawRect(QRectF(c - QPointF(arm, arm), QSizeF(arm * 2, arm * 2)));
    }
    return pixmap;
}

} // namespace

QImage ViewerArtwork::dragDropPlaceholder(QSize size, qreal pixelRatio) {
    QImage image = canvas(size, pixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset 12 units on each side, so the dashed pen and the rounded corners stay inside the
    // image.
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(12, 12, -12, -12);
    QPen dash(NamedColors::lightGrayBorder().darker(115), 2, Qt::DashLine);
    painter.setPen(dash);
    painter.drawRoundedRect(box, 12, 12);
    // A picture frame with an arrow dropping into it.
    const qreal side = std::min(box.width(), box.height()) * 0.35;
    // The frame is 0.7 of the side tall and its top sits 0.2 of the side above the centre, leaving
    // room above it for the arrow.
    const QRectF frame(box.center().x() - side / 2, box.center().y() - side * 0.2, side,
                       side * 0.7);
    painter.setPen(QPen(NamedColors::turquoiseColor(), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawRoundedRect(frame, 6, 6);
    QPainterPath hill;
    hill.moveTo(frame.left() + 6, frame.bottom() - 6);
    hill.lineTo(frame.left() + side * 0.35, frame.top() + side * 0.3);
    hill.lineTo(frame.left() + side * 0.55, frame.bottom() - side * 0.2);
    hill.lineTo(frame.left() + side * 0.7, frame.top() + side * 0.38);
    hill.lineTo(frame.right() - 6, frame.bottom() - 6);
    painter.drawPath(hill);
    // The tip sits just above the frame; the shaft is 0.45 of the side long, and the two head
    // strokes are 0.12 of the side on each axis.
    const QPointF tip(box.center().x(), frame.top() - side * 0.08);
    painter.drawLine(QPointF(tip.x(), tip.y() - side * 0.45), tip);
    painter.drawLine(tip, tip + QPointF(-side * 0.12, -side * 0.12));
    painter.drawLine(tip, tip + QPointF(side * 0.12, -side * 0.12));
    return image;
}

QImage ViewerArtwork::downloadImage(QSize size, qreal pixelRatio) {
    QImage image = canvas(size, pixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), NamedColors::grayBackgroundColor());
    // The arrow spans 40% of the smaller side: the shaft runs from half the side above the centre
    // to a third below it, and the base line sits half the side below the centre.
    const qreal side = std::min(size.width(), size.height()) * 0.4;
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    painter.setPen(
        QPen(NamedColors::lightGrayBorder().darker(130), 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(c + QPointF(0, -side / 2), c + QPointF(0, side / 3));
    painter.drawLine(c + QPointF(0, side / 3), c + QPointF(-side / 4, side / 12));
    painter.drawLine(c + QPointF(0, side / 3), c + QPointF(side / 4, side / 12));
    painter.drawLine(c + QPointF(-side / 2, side / 2), c + QPointF(side / 2, side / 2));
    return image;
}

QIcon ViewerArtwork::icon(Icon which) {
    QIcon icon;
    // At 20 units, the two pixmaps are 20 and 40 pixels square.
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(iconPixmap(which, 20, ratio));
    }
    return icon;
}

} // namespace cutivo
