/*
 * Builds one import preview tile at a fixed size: a grey picture box above a red Remove button.
 * The picture box gets the height that the button's size hint and the 6-point gap leave, and a
 * preview taller than that box is scaled down into it. A click emits removeRequested with the tag
 * given at construction, which is also set as the button's "tag" property.
 */
#include "ui/FBIUploadImageItem.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "ui/TextStyles.h"

namespace cutivo {

namespace {

// A tall preview is fitted into the item's picture box.
QImage fitted(const QImage& preview, QSize box) {
    // Only a preview taller than the box is scaled; a null preview, or one that fits in height, is
    // returned unchanged.
    if (preview.isNull() || preview.deviceIndependentSize().height() <= box.height()) {
        return preview;
    }
    // Scaling works in device pixels. Take a 260 by 400 point preview at ratio 2 (520 by 800
    // pixels) and a 260 by 264 box: the target is 520 by 528 pixels, the result is 343 by 528
    // pixels, and the restored ratio draws that as about 172 by 264 points.
    const qreal ratio = preview.devicePixelRatio();
    QImage smaller = preview.scaled(box * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    smaller.setDevicePixelRatio(ratio);
    return smaller;
}

} // namespace

FBIUploadImageItem::FBIUploadImageItem(const QImage& preview, int tag, QWidget* parent)
    : QWidget(parent)
    , tag_(tag)
    , picture_(new QLabel(this))
    , remove_(new QPushButton(this)) {
    setFixedSize(kWidth, kHeight);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setStyleSheet(
        QStringLiteral("background: %1;").arg(NamedColors::grayBackgroundColor().name()));
    remove_->setObjectName(QStringLiteral("removeButton"));
    remove_->setProperty("tag", tag);
    TextStyles::styleFilledButton(remove_, tr("Remove"), Qt::white, NamedColors::redNevaloColor(),
                                  TextStyles::mediumFont(13));
    const int spacing = 6;
    const QSize box(kWidth, kHeight - remove_->sizeHint().height() - spacing);
    picture_->setFixedSize(box);
    picture_->setPixmap(QPixmap::fromImage(fitted(preview, box)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(picture_, 1);
    layout->addWidget(remove_);
    connect(remove_, &QPushButton::clicked, this, [this] { emit removeRequested(tag_); });
}

} // namespace cutivo
