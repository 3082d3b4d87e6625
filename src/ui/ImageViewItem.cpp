/*
 * A fixed-size square carousel tile that shows a picture label above a caption label. setContent
 * scales the thumbnail into the picture box, or puts artwork in its place when the thumbnail is
 * null. A left press followed by a move of at least the platform's drag distance emits dragStarted
 * with the item's index once per press. The drag itself is left to the receiver, which can use
 * dragPixmap for its image.
 */
#include "ui/ImageViewItem.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ui/TextStyles.h"
#include "ui/ViewerArtwork.h"

namespace cutivo {

ImageViewItem::ImageViewItem(int index, QWidget* parent)
    : QWidget(parent)
    , index_(index)
    , picture_(new QLabel(this))
    , label_(new QLabel(this)) {
    setFixedSize(kSide, kSide);
    setCursor(Qt::OpenHandCursor);
    picture_->setAlignment(Qt::AlignCenter);
    // 150 by 116 points, so with no margins or spacing the picture and the 34-point label fill the
    // 150-point square exactly.
    picture_->setFixedSize(kSide, kSide - kLabelHeight);
    label_->setAlignment(Qt::AlignCenter);
    label_->setFont(TextStyles::regularFont(11));
    label_->setStyleSheet(QStringLiteral("color: gray;"));
    label_->setFixedHeight(kLabelHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(picture_);
    layout->addWidget(label_);
}

void ImageViewItem::setContent(const QImage& thumbnail, const QString& label) {
    const qreal ratio = devicePixelRatioF();
    const QSize box = picture_->size();
    // A null thumbnail selects the artwork, which is drawn at the box size and ratio and so is not
    // scaled again below.
    showsDownloadImage_ = thumbnail.isNull();
    thumbnail_ = showsDownloadImage_ ? ViewerArtwork::downloadImage(box, ratio) : thumbnail;
    QImage shown = thumbnail_;
    if (!showsDownloadImage_) {
        // Scaled in device pixels, then tagged with the ratio. On a 2x screen the 150 by 116 box
        // gets up to 300 by 232 pixels, shown at 150 by 116 points. The aspect ratio is kept, so
        // one side may be shorter.
        shown = thumbnail_.scaled(box * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        shown.setDevicePixelRatio(ratio);
    }
    picture_->setPixmap(QPixmap::fromImage(shown));
    label_->setText(label);
}

QString ImageViewItem::labelText() const {
    return label_->text();
}

QPixmap ImageViewItem::dragPixmap() const {
    const qreal ratio = devicePixelRatioF();
    // Built from thumbnail_, which is the artwork when there was no thumbnail, and fits within 100
    // by 100 points.
    QImage shown =
        thumbnail_.scaled(QSize(100, 100) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    shown.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(shown);
}

void ImageViewItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressPosition_ = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void ImageViewItem::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_ && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - pressPosition_).manhattanLength() >=
            QApplication::startDragDistance()) {
        // Cleared so that one press emits dragStarted only once. The move is not passed on to
        // QWidget after that.
        pressed_ = false;
        emit dragStarted(index_);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

} // namespace cutivo
