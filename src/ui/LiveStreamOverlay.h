#pragma once

#include <QImage>
#include <QWidget>

class QPushButton;

namespace cutivo {

// The phone's live camera picture above the molebox, fitted to the overlay, with "Close".
class LiveStreamOverlay : public QWidget {
    Q_OBJECT
public:
    explicit LiveStreamOverlay(QWidget* parent = nullptr);

    void showFrame(const QImage& frame);
    void clearFrame();
    const QImage& frame() const { return frame_; }
    int frameCount() const { return frameCount_; }
    QPushButton* closeButton() const { return close_; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
    int frameCount_ = 0;
    QPushButton* close_ = nullptr;
};

} // namespace cutivo
