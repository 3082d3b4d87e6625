/*
 * Draws one picture in its own pixel coordinates and, when the painter shrinks it, samples a
 * smaller ready-made copy instead of the full picture. setPicture swaps the picture and drops the
 * old copies. makeReducedCopies builds a chain of halved copies that a caller later hands to
 * setReducedCopies, and paint reads both.
 */
#include "ui/PictureItem.h"

#include <QPainter>
#include <cmath>

namespace cutivo {

void PictureItem::setPicture(const QImage& picture) {
    // boundingRect follows the picture's size, so the scene must be told before picture_ changes.
    prepareGeometryChange();
    picture_ = picture;
    // Copies of the previous picture no longer match, so paint samples the new picture itself
    // until setReducedCopies is called again.
    copies_.clear();
    update();
}

void PictureItem::setReducedCopies(const QList<QImage>& copies) {
    copies_ = copies;
    update();
}

QList<QImage> PictureItem::makeReducedCopies(const QImage& picture, int smallestWidth) {
    QList<QImage> copies;
    QImage current = picture;
    // Stops once the next halving would fall below smallestWidth. For example, a picture 4000 wide
    // with a limit of 256 gives 2000, 1000 and 500, because 250 is too small. The height test
    // keeps a halving from reaching zero rows.
    while (current.width() / 2 >= smallestWidth && current.height() >= 2) {
        current = current.scaled(current.width() / 2, current.height() / 2, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
        copies.append(current);
    }
    return copies;
}

QRectF PictureItem::boundingRect() const {
    return QRectF(QPointF(0, 0), QSizeF(picture_.size()));
}

void PictureItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (picture_.isNull()) {
        return;
    }
    const QTransform device = painter->deviceTransform();
    // The length of the transform's first column is the scale on screen, even when the picture is
    // turned.
    const double scale = std::hypot(device.m11(), device.m12());
    const QRectF target = boundingRect();
    if (scale >= 1.0) {
        painter->drawImage(target, picture_);
        return;
    }
    // The smallest copy still at least as fine as the screen needs.
    const QImage* source = &picture_;
    double sourceScale = 1.0;
    for (const QImage& copy : copies_) {
        // Moves to the next copy only while half the current scale still reaches the screen scale.
        // For example, at scale 0.3 the loop takes the first copy (0.5), then stops, because 0.25
        // < 0.3.
        if (sourceScale / 2.0 < scale) {
            break;
        }
        sourceScale /= 2.0;
        source = &copy;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(target, *source);
}

} // namespace cutivo
