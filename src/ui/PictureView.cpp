/*
 * Shows one PictureItem in its own scene and handles fitting, zooming, point conversion and
 * turning. setPicture swaps the picture, reapplies the stored angle and widens the scene rect. For
 * wide pictures it also builds reduced copies on the global thread pool. The result is queued back
 * to the view's thread and applied only if generation_ is unchanged, so a newer picture,
 * clearPicture or destruction makes it stale.
 */
#include "ui/PictureView.h"

#include <QPointer>
#include <QThreadPool>
#include <cmath>
#include <numbers>

#include "ui/PictureItem.h"

namespace cutivo {

PictureView::PictureView(QWidget* parent)
    : QGraphicsView(parent)
    , item_(new PictureItem) {
    setScene(new QGraphicsScene(this));
    scene()->addItem(item_);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragMode(QGraphicsView::ScrollHandDrag);
    // With no anchors, setTransform and resizing leave the scene position alone; zoomImageToRect
    // centres the view itself.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::white);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setAcceptDrops(false); // drops go to the viewer around the view
}

PictureView::~PictureView() {
    // Any copy job still running now carries an old number and is ignored.
    ++generation_;
}

void PictureView::setPicture(const QImage& picture) {
    // Each picture gets a new number, and its copy job carries that number back.
    const quint64 generation = ++generation_;
    item_->setPicture(picture);
    // Rotation turns about the item's origin point, which moves with the picture's size, so the
    // centre is set again here.
    item_->setTransformOriginPoint(item_->boundingRect().center());
    item_->setRotation(rotationRadians_ * 180.0 / std::numbers::pi);
    // Room to move the picture anywhere in the view, also when zoomed far out.
    const QRectF bounds = item_->sceneBoundingRect();
    // The scene rect grows by four times the picture's size on each side. For example, bounds of
    // 1000×800 become 9000×7200.
    scene()->setSceneRect(bounds.adjusted(-bounds.width() * 4, -bounds.height() * 4,
                                          bounds.width() * 4, bounds.height() * 4));
    // Pictures narrower than 1024 get no copies, so paint samples them directly.
    if (picture.width() < 1024) {
        return;
    }
    QPointer<PictureView> self = this;
    // The lambda captures the picture by value, so the worker does not reach into the view while
    // it runs.
    QThreadPool::globalInstance()->start([self, generation, picture] {
        const QList<QImage> copies = PictureItem::makeReducedCopies(picture);
        QMetaObject::invokeMethod(
            self,
            [self, generation, copies] {
                // The QPointer is null if the view was destroyed before the queued call ran.
                if (self != nullptr) {
                    self->reducedCopiesReady(generation, copies);
                }
            },
            Qt::QueuedConnection);
    });
}

void PictureView::reducedCopiesReady(quint64 generation, const QList<QImage>& copies) {
    if (generation == generation_) {
        item_->setReducedCopies(copies);
    }
}

void PictureView::clearPicture() {
    ++generation_;
    item_->setPicture(QImage());
    // Only the view's zoom is reset; the item's rotation and rotationRadians_ stay as they are.
    resetTransform();
}

bool PictureView::hasPicture() const {
    return !item_->picture().isNull();
}

const QImage& PictureView::picture() const {
    return item_->picture();
}

QSize PictureView::imageSize() const {
    return item_->picture().size();
}

void PictureView::zoomImageToFit() {
    zoomImageToRect(item_->boundingRect());
}

void PictureView::zoomImageToRect(const QRectF& pictureRect) {
    const QRectF target = item_->mapRectToScene(pictureRect);
    const QSizeF view = viewport()->size();
    if (target.isEmpty() || view.isEmpty()) {
        return;
    }
    // The smaller ratio makes the whole rect fit. For example, a view of 800×600 and a target of
    // 1600×600 gives min(0.5, 1) = 0.5.
    const double scale = std::min(view.width() / target.width(), view.height() / target.height());
    setTransform(QTransform::fromScale(scale, scale));
    centerOn(target.center());
}

QPointF PictureView::convertViewPointToImagePoint(const QPointF& viewPoint) const {
    // Undoes the view's transform to reach scene coordinates, then maps into the item, which also
    // undoes the rotation.
    return item_->mapFromScene(viewportTransform().inverted().map(viewPoint));
}

QPointF PictureView::convertImagePointToViewPoint(const QPointF& picturePoint) const {
    return viewportTransform().map(item_->mapToScene(picturePoint));
}

void PictureView::setRotationAngle(double radians) {
    rotationRadians_ = radians;
    item_->setTransformOriginPoint(item_->boundingRect().center());
    item_->setRotation(radians * 180.0 / std::numbers::pi);
}

double PictureView::viewScale() const {
    return std::hypot(transform().m11(), transform().m12());
}

void PictureView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    emit resized();
}

} // namespace cutivo
