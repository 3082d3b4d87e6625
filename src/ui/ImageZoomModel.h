#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace cutivo {

// The zoom of an image viewer, free of widgets. The amount `factor` is kept negative: -z, where
// z is the share of the picture's size the view shows (1 shows the whole picture, 0.2 a fifth
// of it). z runs from the fitted value of the last reset down to 0.2.
class ImageZoomModel {
public:
    static constexpr double kStep = 0.075;
    static constexpr double kClosestShare = 0.2;

    // A new picture in a view of `viewWidth`: the starting share and its bounds. A backing
    // scale of exactly 1.0 (a screen without high-density pixels) starts 0.4 further out.
    void reset(double viewWidth, QSizeF pictureSize, double backingScale);
    // The starting share z of a reset, by its rules.
    static double startingShare(double viewWidth, QSizeF pictureSize, double backingScale);

    void zoomIn();
    void zoomOut();
    // A slider move: the value within the slider's range.
    void setSliderValue(double value);

    double factor() const { return factor_; }
    double minZoomScale() const { return minZoomScale_; }
    double maxZoomScale() const { return maxZoomScale_; }
    QSizeF baseImageSize() const { return baseImageSize_; }

    // The picture rectangle to show: the base size times the share, centred on the picture
    // point that stood under the view's centre.
    QRectF visibleRect(QPointF centrePicturePoint) const;

private:
    QSizeF baseImageSize_;
    double factor_ = -1.0;
    double minZoomScale_ = -1.0;
    double maxZoomScale_ = -kClosestShare;
};

} // namespace cutivo
