/*
 * Keeps a viewer's photograph by context and object id rather than by pointer, and fetches it
 * again through bodyPartImage(). setBodyPartImageForViewer resets the surface, then either shows
 * the picture at once when its data is present or starts one full-size download. downloadFinished
 * shows the picture only if that photograph is still the current one.
 */
#include "ui/BodyPartImageViewerController.h"

#include "core/ServerDates.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/RecordPicture.h"

namespace cutivo {

BodyPartImageViewerController::BodyPartImageViewerController(
    BodyPartImageViewerSurface& surface, FullSizeImageDownload::Downloader downloader)
    : surface_(surface)
    , downloader_(std::move(downloader)) {}

ManagedObject* BodyPartImageViewerController::bodyPartImage() const {
    // A null context (it was destroyed) or an id of 0 (nothing set) gives null.
    return context_ != nullptr && currentId_ > 0 ? context_->existingObject(currentId_) : nullptr;
}

void BodyPartImageViewerController::setBodyPartImageForViewer(ManagedObject* photograph) {
    // The reset comes before the null check, so passing null clears the viewer.
    surface_.clearPicture();
    shownPicture_ = QImage();
    dateLabel_.clear();
    currentId_ = 0;
    if (photograph == nullptr) {
        return;
    }
    surface_.showProgress();
    context_ = photograph->context();
    currentId_ = photograph->objectId();
    if (RecordPicture::hasData(photograph)) {
        show(photograph);
        return;
    }
    // A second request for the photograph already downloading starts no new download.
    if (downloadingId_ == currentId_) {
        return;
    }
    downloadingId_ = currentId_;
    // The weak reference lets a callback that arrives after this controller is destroyed do
    // nothing.
    std::weak_ptr<char> alive = alive_;
    const qint64 objectId = currentId_;
    downloader_(photograph, [this, alive, objectId](bool success) {
        if (!alive.expired()) {
            downloadFinished(objectId, success);
        }
    });
}

void BodyPartImageViewerController::show(ManagedObject* photograph) {
    shownPicture_ = RecordPicture::picture(photograph);
    dateLabel_ = dateLabelText(RecordPicture::date(photograph));
    surface_.showPicture(shownPicture_, dateLabel_);
}

void BodyPartImageViewerController::downloadFinished(qint64 objectId, bool success) {
    if (downloadingId_ == objectId) {
        downloadingId_ = 0;
    }
    // A failed download, or one for a photograph that has since been replaced, shows nothing. The
    // object is looked up again because it may be gone.
    if (!success || objectId != currentId_) {
        return;
    }
    ManagedObject* photograph = bodyPartImage();
    if (photograph != nullptr && RecordPicture::hasData(photograph)) {
        show(photograph);
    }
}

QString BodyPartImageViewerController::dateLabelText(const QDateTime& date) {
    return QStringLiteral("%1, %2").arg(ServerDates::friendlyStringDateFromDate(date),
                                        ServerDates::friendlyStringTimeFromDate(date));
}

QSizeF BodyPartImageViewerController::scaledSize(QSizeF picture, double viewWidth) {
    if (picture.isEmpty() || viewWidth <= 0) {
        return {};
    }
    // For example, a 2000 by 1500 picture in a 400-wide view gives 400 by 300.
    return {viewWidth, picture.height() * viewWidth / picture.width()};
}

} // namespace cutivo
