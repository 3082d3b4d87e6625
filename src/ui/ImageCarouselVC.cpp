/*
 * Shows the carousel as a scroll area of ImageViewItem widgets between two arrow buttons, with
 * ImageCarouselController deciding the items, their labels and where each arrow press scrolls.
 * reloadData rebuilds every item from the controller, so the index an item's drag signal reports
 * is a controller index. A drag runs as a blocking QDrag. While it runs, the dragged record is
 * exposed through draggingImage or draggingBodyPartImage; on a copy drop, the delegate gets a 20
 * by 20 frame at the cursor in window coordinates.
 */
#include "ui/ImageCarouselVC.h"

#include <QCursor>
#include <QDrag>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "core/NamedColors.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Image.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/CarouselDragData.h"
#include "ui/ImageCarouselDelegate.h"
#include "ui/ImageViewItem.h"
#include "ui/RecordPicture.h"
#include "ui/TextStyles.h"

namespace cutivo {

ImageCarouselVC::ImageCarouselVC(QWidget* parent)
    : QWidget(parent) {
    // Both arrows share font, colour and size, and their height equals an item side so they line
    // up with the strip.
    auto makeArrow = [this](const QString& chevron, const QString& name) {
        auto* arrow = new QToolButton(this);
        arrow->setObjectName(name);
        arrow->setText(chevron);
        arrow->setFont(TextStyles::lightFont(34));
        arrow->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }")
                                 .arg(NamedColors::darkBlue().name()));
        arrow->setAutoRaise(true);
        arrow->setFixedSize(32, ImageViewItem::kSide);
        return arrow;
    };
    left_ = makeArrow(QStringLiteral("\u2039"), QStringLiteral("leftArrow"));
    right_ = makeArrow(QStringLiteral("\u203A"), QStringLiteral("rightArrow"));
    strip_ = new QScrollArea(this);
    strip_->setObjectName(QStringLiteral("carouselStrip"));
    strip_->setFrameShape(QFrame::NoFrame);
    // With the scroll bars hidden, the strip moves only through scrollToItem when an arrow is
    // pressed.
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setFixedHeight(ImageViewItem::kSide);
    content_ = new QWidget;
    row_ = new QHBoxLayout(content_);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(kItemSpacing);
    // A fixed size constraint makes the content widget as wide as its whole row, which gives the
    // scroll area a range covering every item.
    row_->setSizeConstraint(QLayout::SetFixedSize);
    strip_->setWidget(content_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(left_);
    layout->addWidget(strip_, 1);
    layout->addWidget(right_);
    connect(left_, &QToolButton::clicked, this, &ImageCarouselVC::scrollLeftAction);
    connect(right_, &QToolButton::clicked, this, &ImageCarouselVC::scrollRightAction);
}

void ImageCarouselVC::setImageList(const QList<ManagedObject*>& images) {
    controller_.setImageList(images);
    reloadData();
}

void ImageCarouselVC::reloadDataIfForImageID(qint64 objectId) {
    if (controller_.reloadDataIfForImageID(objectId)) {
        reloadData();
    }
}

void ImageCarouselVC::reloadData() {
    // An item may be inside its own drag when a reload arrives: let it go once it returns.
    for (ImageViewItem* item : items_) {
        // Taking the item out of the layout first keeps the row from laying out old items
        // alongside the new ones.
        row_->removeWidget(item);
        item->hide();
        item->deleteLater();
    }
    items_.clear();
    // The strip's thumbnails in one read, decrypted side by side.
    QList<ManagedObject*> records;
    for (int i = 0; i < controller_.count(); ++i) {
        if (ManagedObject* image = controller_.imageAt(i)) {
            records.append(image);
        }
    }
    RecordPicture::prefetchThumbnails(records);
    // An item is made for every index, so an item's position in the row always equals its
    // controller index.
    for (int i = 0; i < controller_.count(); ++i) {
        ManagedObject* image = controller_.imageAt(i);
        auto* item = new ImageViewItem(i, content_);
        item->setContent(RecordPicture::thumbnail(image),
                         ImageCarouselController::labelText(image));
        connect(item, &ImageViewItem::dragStarted, this, &ImageCarouselVC::dragItem);
        row_->addWidget(item);
        items_.append(item);
    }
    // Settling the content size here gives a scroll made right after a reload the full range.
    content_->adjustSize();
}

// An empty list gives no index, and the strip stays where it is.
void ImageCarouselVC::scrollLeftAction() {
    if (const auto index = controller_.scrollLeft()) {
        scrollToItem(*index);
    }
}

void ImageCarouselVC::scrollRightAction() {
    if (const auto index = controller_.scrollRight()) {
        scrollToItem(*index);
    }
}

void ImageCarouselVC::scrollToItem(int index) {
    if (index < 0 || index >= items_.size()) {
        return;
    }
    // The item's right edge at the strip's right edge.
    const int right = (index + 1) * ImageViewItem::kSide + index * kItemSpacing;
    // For index 2 the right edge is 3 item sides plus 40 points of spacing. The scroll value is
    // that edge minus the viewport width, never below 0, so the first items leave the strip at its
    // start.
    strip_->horizontalScrollBar()->setValue(std::max(0, right - strip_->viewport()->width()));
}

void ImageCarouselVC::dragItem(int index) {
    ManagedObject* record = controller_.imageAt(index);
    // Only one drag runs at a time: a dragStarted that arrives while a drag is in progress is
    // ignored.
    if (record == nullptr || draggingImage_ != nullptr || draggingBodyPartImage_ != nullptr) {
        return;
    }
    // The casts record which kind of record is being dragged; a record of neither kind leaves both
    // fields null but is still dragged.
    draggingImage_ = dynamic_cast<Image*>(record);
    draggingBodyPartImage_ = dynamic_cast<BodyPartImage*>(record);
    auto* drag = new QDrag(this);
    drag->setMimeData(CarouselDragData::make(record->objectId()));
    const QPixmap pixmap = items_.at(index)->dragPixmap();
    drag->setPixmap(pixmap);
    // The hot spot is the pixmap's centre in points, so the picture sits centred under the cursor.
    drag->setHotSpot(QPoint(qRound(pixmap.deviceIndependentSize().width() / 2),
                            qRound(pixmap.deviceIndependentSize().height() / 2)));
    // exec runs a nested event loop until the drag ends, so reloads and other events can happen
    // before it returns.
    const Qt::DropAction action = drag->exec(Qt::CopyAction, Qt::CopyAction);
    // Both fields are read and cleared before the delegate is called, so the delegate and anything
    // it triggers see no drag in progress.
    Image* image = draggingImage_;
    BodyPartImage* photograph = draggingBodyPartImage_;
    draggingImage_ = nullptr;
    draggingBodyPartImage_ = nullptr;
    // A cancelled drag, or one let go where nothing takes it, places nothing.
    if (action != Qt::CopyAction || delegate_ == nullptr || window() == nullptr) {
        return;
    }
    // The drop point is the cursor position once the drag has ended, mapped into the window's
    // coordinates.
    const QRect frame(window()->mapFromGlobal(QCursor::pos()), QSize(20, 20));
    if (image != nullptr) {
        delegate_->didDropImageAtFrame(frame, image);
    } else if (photograph != nullptr) {
        delegate_->didDropImageAtFrame(frame, photograph);
    }
}

} // namespace cutivo
