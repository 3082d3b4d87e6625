#pragma once

#include <QGraphicsView>
#include <QImage>

namespace cutivo {

class PictureItem;

// The picture view of the image viewers: shows a picture at its full size, fits it, zooms so a
// picture rectangle fills the view, maps view points to picture points and turns the picture.
// Picture points are pixels from the picture's top-left corner.
class PictureView : public QGraphicsView {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);
    ~PictureView() override;

    void setPicture(const QImage& picture);
    void clearPicture();
    bool hasPicture() const;
    const QImage& picture() const;
    QSize imageSize() const;

    void zoomImageToFit();
    // Scales and centres the view so that the picture rectangle fills it, keeping proportions.
    void zoomImageToRect(const QRectF& pictureRect);
    QPointF convertViewPointToImagePoint(const QPointF& viewPoint) const;
    QPointF convertImagePointToViewPoint(const QPointF& picturePoint) const;
    // Turns the picture about its centre.
    void setRotationAngle(double radians);
    double rotationAngle() const { return rotationRadians_; }
    // The view's scale: screen points per picture pixel.
    double viewScale() const;

signals:
    void resized();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void reducedCopiesReady(quint64 generation, const QList<QImage>& copies);

    PictureItem* item_;
    double rotationRadians_ = 0;
    quint64 generation_ = 0;
};

} // namespace cutivo
