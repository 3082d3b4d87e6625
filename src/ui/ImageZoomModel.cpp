/*
 * Keeps a negative zoom factor between bounds fixed by reset. reset derives the starting share
 * from the view and the picture, and zoomIn, zoomOut and setSliderValue move the factor only
 * within those bounds. visibleRect turns the current factor back into a picture rectangle.
 */
#include "ui/ImageZoomModel.h"

#include <algorithm>

namespace cutivo {

double ImageZoomModel::startingShare(double viewWidth, QSizeF pictureSize, double backingScale) {
    double share = pictureSize.width() > 0 ? viewWidth / pictureSize.width() : 1.0;
    // A share under 0.3 is flipped, so after this step it is always at least 0.3; for example 0.25
    // becomes 0.75.
    if (share < 0.3) {
        share = 1.0 - share;
    }
    // Size rules override the width ratio. A 4000-wide picture gets 0.9 whatever the view, and a
    // 1200×1200 picture gets 0.8.
    if (pictureSize.height() > 3000 || pictureSize.width() > 3000) {
        share = 0.9;
    } else if (pictureSize.height() > 1000 && pictureSize.width() > 1000) {
        share = 0.8;
    }
    if (backingScale == 1.0) {
        share += 0.4;
    }
    return share;
}

void ImageZoomModel::reset(double viewWidth, QSizeF pictureSize, double backingScale) {
    baseImageSize_ = pictureSize;
    const double share = startingShare(viewWidth, pictureSize, backingScale);
    // The share is at least 0.3, so minZoomScale_ stays below maxZoomScale_ (-0.2), which
    // std::clamp in setSliderValue requires.
    minZoomScale_ = -share;
    maxZoomScale_ = -kClosestShare;
    factor_ = -share;
}

void ImageZoomModel::zoomIn() {
    // Adding the step moves toward -0.2, a smaller share and so a closer view; for example -0.8
    // becomes -0.725.
    factor_ = std::min(factor_ + kStep, maxZoomScale_);
}

void ImageZoomModel::zoomOut() {
    factor_ = std::max(factor_ - kStep, minZoomScale_);
}

void ImageZoomModel::setSliderValue(double value) {
    factor_ = std::clamp(value, minZoomScale_, maxZoomScale_);
}

QRectF ImageZoomModel::visibleRect(QPointF centrePicturePoint) const {
    // For example, a 2000×1000 base at factor -0.5 shows a 1000×500 rectangle around the given
    // point.
    const QSizeF size = baseImageSize_ * -factor_;
    return QRectF(centrePicturePoint.x() - size.width() / 2.0,
                  centrePicturePoint.y() - size.height() / 2.0, size.width(), size.height());
}

} // namespace cutivo
