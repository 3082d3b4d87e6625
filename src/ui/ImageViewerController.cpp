/*
 * Decides what an ImageViewerSurface shows for each handed image. No image gives the placeholder.
 * An image with data is shown at once or read in the background behind its thumbnail. An image
 * without data shows progress while its full-size picture downloads. Before the first layout, an
 * image that has data is only remembered in firstImageId_, and viewDidLayout hands it again.
 * Images are kept as ids and looked up through the context each time they are needed. Late results
 * are filtered by request_ and currentId_. A weak copy of alive_ keeps callbacks from reaching a
 * destroyed controller.
 */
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
    // Null when no image was ever handed, when the QPointer context has been destroyed, or for id
    // 0, which stands for none.
    return context_ != nullptr && objectId > 0 ? context_->existingObject(objectId) : nullptr;
}

ManagedObject* ImageViewerController::currentImage() const {
    return lookUp(currentId_);
}

void ImageViewerController::setImageForViewer(ManagedObject* image) {
    // Each hand-off makes any background read still running stale. readFinished compares against
    // this counter.
    ++request_;
    readingId_ = 0;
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
    const bool hasData =
        readsInBackground_ ? RecordPicture::hasStoredData(image) : RecordPicture::hasData(image);
    // Images without data fall through even before the first layout, so their download starts
    // early. If downloadFinished shows them first, the viewer resets the zoom once it lays out.
    if (!laidOut_ && hasData) {
        firstImageId_ = image->objectId();
        return;
    }
    if (hasData && readsInBackground_) {
        readInBackground(image);
        return;
    }
    surface_.showProgress();
    if (hasData) {
        show(image);
        return;
    }
    download(image);
}

void ImageViewerController::download(ManagedObject* image) {
    // Handing the same image again while its download runs starts no second download.
    if (downloadingId_ == image->objectId()) {
        return; // already on its way
    }
    downloadingId_ = image->objectId();
    // If the controller is destroyed before the downloader answers, this copy has expired and the
    // callback never touches this.
    std::weak_ptr<char> alive = alive_;
    const qint64 objectId = image->objectId();
    downloader_(image, [this, alive, objectId](bool success) {
        if (!alive.expired()) {
            downloadFinished(objectId, success);
        }
    });
}

// The thumbnail first, then the picture from a worker thread.
void ImageViewerController::readInBackground(ManagedObject* image) {
    const QImage thumbnail = RecordPicture::thumbnail(image);
    if (thumbnail.isNull()) {
        surface_.showProgress();
    } else {
        surface_.showPreview(thumbnail);
    }
    const qint64 objectId = image->objectId();
    const quint64 request = request_;
    readingId_ = objectId;
    std::weak_ptr<char> alive = alive_;
    RecordPicture::readPictureInBackground(image,
                                           [this, alive, objectId, request](const QImage& picture) {
                                               if (!alive.expired()) {
                                                   readFinished(objectId, request, picture);
                                               }
                                           });
}

void ImageViewerController::readFinished(qint64 objectId, quint64 request, const QImage& picture) {
    // Both checks are needed. For example, A is handed (request 1), then B (request 2), then A
    // again (request 3). A's first read arrives with request 1 and is dropped even though
    // currentId_ is A again, because a newer read of A is on its way.
    if (request != request_ || objectId != currentId_) {
        return; // another image was handed meanwhile
    }
    readingId_ = 0;
    if (picture.isNull()) {
        // Stored bytes that cannot be read: fetched again as if they were missing.
        if (ManagedObject* image = lookUp(objectId)) {
            surface_.showProgress();
            download(image);
        }
        return;
    }
    shownPicture_ = picture;
    surface_.showPicture(shownPicture_);
}

void ImageViewerController::show(ManagedObject* image) {
    shownPicture_ = RecordPicture::picture(image);
    surface_.showPicture(shownPicture_);
}

void ImageViewerController::downloadFinished(qint64 objectId, bool success) {
    // Cleared only for a matching id, so an earlier image's late answer leaves the mark of a newer
    // download in place.
    if (downloadingId_ == objectId) {
        downloadingId_ = 0;
    }
    if (!success || objectId != currentId_) {
        return; // the progress keeps showing; handing the image again retries
    }
    ManagedObject* image = lookUp(objectId);
    // Even a successful download changes nothing unless the data is now there, so the progress
    // stays.
    if (image == nullptr || !RecordPicture::hasData(image)) {
        return;
    }
    show(image);
    // Posted only after the downloaded picture has been shown.
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(notification::kTwoImageCompareDownload));
}

void ImageViewerController::viewDidLayout() {
    if (laidOut_) {
        return;
    }
    laidOut_ = true;
    // Runs only once. With laidOut_ now true, handing the remembered image again goes on to show,
    // read or download it.
    didSetImageFirstTime_ = true;
    if (ManagedObject* first = lookUp(firstImageId_)) {
        setImageForViewer(first);
    }
}

void ImageViewerController::cleanup() {
    // Has the same effect as handing no image: stale reads are dropped and the placeholder shows.
    ++request_;
    readingId_ = 0;
    surface_.clearPicture();
    shownPicture_ = QImage();
    firstImageId_ = 0;
    currentId_ = 0;
    surface_.showPlaceholder();
}

} // namespace cutivo
