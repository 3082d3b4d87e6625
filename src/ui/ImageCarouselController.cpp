/*
 * Keeps the carousel's items as object ids and resolves them through one context each time an item
 * is needed, so a record the store no longer has comes back as null. The arrow methods move
 * scrollCount in steps of four within the list and return the index the view should scroll to.
 * scrollCount keeps its value across setImageList.
 */
#include "ui/ImageCarouselController.h"

#include "core/ServerDates.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/RecordPicture.h"

namespace cutivo {

void ImageCarouselController::setImageList(const QList<ManagedObject*>& images) {
    imageIds_.clear();
    context_ = nullptr;
    for (ManagedObject* image : images) {
        if (image == nullptr) {
            continue;
        }
        // The context kept is that of the last non-null record in the list.
        context_ = image->context();
        imageIds_.append(image->objectId());
    }
}

bool ImageCarouselController::reloadDataIfForImageID(qint64 objectId) const {
    return imageIds_.contains(objectId);
}

std::optional<int> ImageCarouselController::scrollRight() {
    if (imageIds_.isEmpty()) {
        return std::nullopt;
    }
    // With 10 items and scrollCount 5, a right press gives 9; a second press gives 13, which is
    // clamped to the last index, 9.
    scrollCount_ += kArrowStep;
    if (scrollCount_ >= count()) {
        scrollCount_ = count() - 1;
    }
    return scrollCount_;
}

std::optional<int> ImageCarouselController::scrollLeft() {
    if (imageIds_.isEmpty()) {
        return std::nullopt;
    }
    // With 10 items and scrollCount 9, a left press gives 5; a second press gives 1, which is
    // raised to 4. With 3 items, any left press lands on index 2.
    scrollCount_ -= kArrowStep;
    if (scrollCount_ <= kArrowStep) {
        // Never before item 4, and never past the last item of a short list.
        scrollCount_ = count() > 3 ? std::min(kArrowStep, count() - 1) : count() - 1;
    }
    return scrollCount_;
}

ManagedObject* ImageCarouselController::imageAt(int index) const {
    if (index < 0 || index >= count() || context_ == nullptr) {
        return nullptr;
    }
    // Null when the context has gone or no longer holds the object.
    return context_->existingObject(imageIds_.at(index));
}

QString ImageCarouselController::labelText(const ManagedObject* image) {
    const QDateTime date = RecordPicture::date(image);
    if (RecordPicture::isBodyPartImage(image)) {
        return QStringLiteral("%1\n%2").arg(ServerDates::friendlyStringDateFromDate(date),
                                            ServerDates::friendlyStringTimeFromDate(date));
    }
    return ServerDates::friendlyStringDateFromDate(date);
}

} // namespace cutivo
