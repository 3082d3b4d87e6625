#include "ui/ImageViewerController.h"

#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/RecordPicture.h"

namespace cutivo {

ImageViewerController::ImageViewerController(ImageViewerSurface& surface,
                                             FullSizeImageDownload::Downloader downloader)
    : surface_(surface)
    , downloader_(std::move(downloader)) {}

ManagedObject* ImageViewerController::lookUp(qint64 objectId) const {
    return context_ != nullptr && objectId > 0 ? context_->existingObject(objectId) : nullptr;
}

ManagedObject* ImageViewerController::currentImage() const {
    return lookUp(currentId_);
}

void ImageViewerController::setImageForViewer(ManagedObject* image) {
    surface_.clearPicture();
    shownPicture_ = QImage();
    if (image == nullptr) {
        firstImageId_ = 0;
        currentId_ = 0;
        surface_.showPlaceholder();
        return;
    }
    context_ = image->context();
    currentId_ = image->objectId();
    const bool hasData = RecordPicture::hasData(image);
    if (!laidOut_ && hasData) {
        firstImageId_ = image->objectId();
        return;
    }
    surface_.showProgress();
    if (hasData) {
        show(image);
        return;
    }
    if (downloadingId_ == image->objectId()) {
        return; // already on its way
    }
    downloadingId_ = image->objectId();
    std::weak_ptr<char> alive = alive_;
    const qint64 objectId = image->objectId();
    downloader_(image, [this, alive, objectId](bool success) {
        if (!alive.expired()) {
            downloadFinished(objectId, success);
        }
    });
}

void ImageViewerController::show(ManagedObject* image) {
    shownPicture_ = RecordPicture::picture(image);
    surface_.showPicture(shownPicture_);
}

void ImageViewerController::downloadFinished(qint64 objectId, bool success) {
    if (downloadingId_ == objectId) {
        downloadingId_ = 0;
    }
    if (!success || objectId != currentId_) {
        return; // the progress keeps showing; handing the image again retries
    }
    ManagedObject* image = lookUp(objectId);
    if (image == nullptr || !RecordPicture::hasData(image)) {
        return;
    }
    show(image);
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(notification::kTwoImageCompareDownload));
}

void ImageViewerController::viewDidLayout() {
    if (laidOut_) {
        return;
    }
    laidOut_ = true;
    didSetImageFirstTime_ = true;
    if (ManagedObject* first = lookUp(firstImageId_)) {
        setImageForViewer(first);
    }
}

void ImageViewerController::cleanup() {
    surface_.clearPicture();
    shownPicture_ = QImage();
    firstImageId_ = 0;
    currentId_ = 0;
    surface_.showPlaceholder();
}

} // namespace cutivo
