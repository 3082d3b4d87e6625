#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

namespace cutivo {

class PictureView;

// The side-by-side compare of the molebox: two pictures, each fitted to its half, a rotation
// slider of 0 to 360 degrees under each with its "Degrees Rotated" label, and "Close".
class ImageCompareOverlay : public QWidget {
    Q_OBJECT
public:
    explicit ImageCompareOverlay(QWidget* parent = nullptr);

    void setImages(const QImage& left, const QImage& right);
    // Both sliders and labels back to 0, pictures cleared.
    void reset();

    PictureView* leftView() const { return views_[0]; }
    PictureView* rightView() const { return views_[1]; }
    QSlider* leftSlider() const { return sliders_[0]; }
    QSlider* rightSlider() const { return sliders_[1]; }
    QLabel* leftLabel() const { return labels_[0]; }
    QLabel* rightLabel() const { return labels_[1]; }
    QPushButton* closeButton() const { return close_; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildSide(int side);
    void rotate(int side, int degrees);

    PictureView* views_[2] = {nullptr, nullptr};
    QSlider* sliders_[2] = {nullptr, nullptr};
    QLabel* labels_[2] = {nullptr, nullptr};
    QPushButton* close_ = nullptr;
};

} // namespace cutivo
