#include "ui/FBIUploadImageItem.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "ui/TextStyles.h"

namespace cutivo {

FBIUploadImageItem::FBIUploadImageItem(const QImage& preview, int tag, QWidget* parent)
    : QWidget(parent)
    , tag_(tag)
    , picture_(new QLabel(this))
    , remove_(new QPushButton(this)) {
    setFixedSize(kWidth, kHeight);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setPixmap(QPixmap::fromImage(preview));
    picture_->setStyleSheet(
        QStringLiteral("background: %1;").arg(NamedColors::grayBackgroundColor().name()));
    remove_->setObjectName(QStringLiteral("removeButton"));
    remove_->setProperty("tag", tag);
    TextStyles::styleFilledButton(remove_, tr("Remove"), Qt::white, NamedColors::redNevaloColor(),
                                  TextStyles::mediumFont(13));
    remove_->setFixedHeight(28);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(picture_, 1);
    layout->addWidget(remove_);
    connect(remove_, &QPushButton::clicked, this, [this] { emit removeRequested(tag_); });
}

} // namespace cutivo
