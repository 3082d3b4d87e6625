#pragma once

#include <QImage>
#include <QWidget>

class QLabel;

namespace cutivo {

// One carousel item, 150 by 150 points: the photograph's thumbnail (or "download_image"
// without one) over its grey date label. Pressing and moving asks the carousel to drag it.
class ImageViewItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 150;
    static constexpr int kLabelHeight = 34;

    ImageViewItem(int index, QWidget* parent = nullptr);

    void setContent(const QImage& thumbnail, const QString& label);
    int index() const { return index_; }
    QString labelText() const;
    bool showsDownloadImage() const { return showsDownloadImage_; }
    // The picture the drag carries.
    QPixmap dragPixmap() const;

signals:
    void dragStarted(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int index_;
    QLabel* picture_;
    QLabel* label_;
    QImage thumbnail_;
    QPoint pressPosition_;
    bool pressed_ = false;
    bool showsDownloadImage_ = false;
};

} // namespace cutivo
