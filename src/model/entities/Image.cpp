/*
 * Defines an Image's links to its JPEG bytes, annotation PNG, checkup and owner. It also has a
 * factory that builds a picture of a checkup already marked for syncing, and thumbnail creation
 * from the linked bytes.
 */
#include "model/entities/Image.h"

#include "model/entities/Checkup.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/PNGImageData.h"
#include "model/entities/User.h"
#include "model/store/ManagedObjectContext.h"
#include "picture/UtilMac.h"

namespace cutivo {

CUTIVO_TO_ONE_IMPL(Image, JPGImageData, image, setImage)
CUTIVO_TO_ONE_IMPL(Image, PNGImageData, annotationImage, setAnnotationImage)
CUTIVO_TO_ONE_IMPL(Image, Checkup, checkup, setCheckup)
CUTIVO_TO_ONE_IMPL(Image, User, owner, setOwner)

Image* Image::imageWithNSImage(const QImage& picture, const QDateTime& date, const QString& specs,
                               const QString& comment, Checkup* checkup, qint64 imageType,
                               ManagedObjectContext& context) {
    // Without a checkup nothing is inserted, so no JPGImageData without an Image is left in the
    // context.
    if (checkup == nullptr) {
        return nullptr;
    }
    auto* image = context.insert<Image>();
    auto* bytes = context.insert<JPGImageData>();
    bytes->setData(picture);
    bytes->setSynced(Due);
    bytes->setOfflineSynced(0);
    bytes->setLastModified(QDateTime::currentDateTimeUtc());
    image->setImage(bytes);
    image->setDate(date);
    image->setComments(comment);
    image->setSpecs(specs);
    image->setImageType(imageType);
    // Every imageType is added through addMicroImage, so clinical pictures also end up in the
    // checkup's microImages list.
    checkup->addMicroImage(image);
    // The image gets the same markers as its bytes (synced Due, offlineSynced 0, a current UTC
    // stamp), and fullSizeImageSynced starts at 0.
    image->setSynced(Due);
    image->setOfflineSynced(0);
    image->setFullSizeImageSynced(0);
    image->setLastModified(QDateTime::currentDateTimeUtc());
    image->setHasParent(true);
    return image;
}

void Image::createThumbnail() {
    const JPGImageData* bytes = image();
    const QImage thumbnail = UtilMac::thumbnailOf(bytes != nullptr ? bytes->data() : QImage());
    // Unlike setThumbnail, setPrimitiveValue stores the QImage as given, so a null thumbnail is
    // kept as a null QImage rather than an empty value.
    setPrimitiveValue(QStringLiteral("thumbnail"), thumbnail);
}

} // namespace cutivo
