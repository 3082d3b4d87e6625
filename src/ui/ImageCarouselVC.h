#pragma once

#include <QList>
#include <QWidget>

#include "ui/ImageCarouselController.h"

class QHBoxLayout;
class QScrollArea;
class QToolButton;

namespace cutivo {

class BodyPartImage;
class Image;
class ImageCarouselDelegate;
class ImageViewItem;
class ManagedObject;

// A row of photograph thumbnails between two arrows; any item can be dragged (one at a time)
// onto a widget that takes it, and the drop point is reported to the delegate.
class ImageCarouselVC : public QWidget {
    Q_OBJECT
public:
    static constexpr int kItemSpacing = 20;

    explicit ImageCarouselVC(QWidget* parent = nullptr);

    void setDelegate(ImageCarouselDelegate* delegate) { delegate_ = delegate; }
    void setImageList(const QList<ManagedObject*>& images);
    void reloadDataIfForImageID(qint64 objectId);
    void reloadData();

    void scrollLeftAction();
    void scrollRightAction();

    const ImageCarouselController& controller() const { return controller_; }
    QToolButton* leftArrow() const { return left_; }
    QToolButton* rightArrow() const { return right_; }
    QScrollArea* strip() const { return strip_; }
    QList<ImageViewItem*> items() const { return items_; }
    Image* draggingImage() const { return draggingImage_; }
    BodyPartImage* draggingBodyPartImage() const { return draggingBodyPartImage_; }

private:
    void scrollToItem(int index);
    void dragItem(int index);

    ImageCarouselController controller_;
    ImageCarouselDelegate* delegate_ = nullptr;
    QToolButton* left_ = nullptr;
    QToolButton* right_ = nullptr;
    QScrollArea* strip_ = nullptr;
    QWidget* content_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    QList<ImageViewItem*> items_;
    Image* draggingImage_ = nullptr;
    BodyPartImage* draggingBodyPartImage_ = nullptr;
};

} // namespace cutivo
