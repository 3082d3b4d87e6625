#pragma once

#include <QGraphicsItem>
#include <QImage>
#include <QList>

namespace cutivo {

// A picture in a graphics scene, in its own pixel coordinates (origin top-left). A picture
// shown smaller than its size is drawn from the halved copy nearest the shown size, so fine
// detail does not shimmer; until the copies are made the picture itself is sampled.
class PictureItem : public QGraphicsItem {
public:
    void setPicture(const QImage& picture);
    void setReducedCopies(const QList<QImage>& copies); // each half the size of the one before
    const QImage& picture() const { return picture_; }

    // Halved copies of a picture down to about `smallestWidth` pixels; runs on any thread.
    static QList<QImage> makeReducedCopies(const QImage& picture, int smallestWidth = 256);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QImage picture_;
    QList<QImage> copies_;
};

} // namespace cutivo
