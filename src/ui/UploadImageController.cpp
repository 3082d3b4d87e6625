/*
 * Holds the mole panel's state free of widgets, with done() disabling itself until clear() runs
 * again.
 */
#include "ui/UploadImageController.h"

#include "model/entities/Image.h"

namespace cutivo {

void UploadImageController::setMole(Mole* mole, int linkStatus) {
    mole_ = mole;
    // Shown only for a non-null mole while the status is 1; a null mole hides the button whatever
    // the link.
    takeImageVisible_ = mole != nullptr && linkStatus == kLinkConnected;
}

void UploadImageController::chooseClinical() {
    imageType_ = Image::Clinical;
}

void UploadImageController::chooseDermoscopic() {
    imageType_ = Image::Dermoscopic;
}

std::optional<UploadImageController::Delivery> UploadImageController::done() {
    // A second done() before clear() returns nothing, even with images still listed.
    if (list_.isEmpty() || !doneEnabled_) {
        return std::nullopt;
    }
    doneEnabled_ = false;
    // One image type covers every image in the lists.
    return Delivery{list_.originalImageArray(), imageType_, list_.metadataArray(),
                    list_.creationDateArray()};
}

void UploadImageController::clear() {
    list_.clear();
    doneEnabled_ = true;
}

} // namespace cutivo
