/*
 * Builds JPGImageData records and links them to their owners. create() inserts the record, stores
 * the picture only when it is not null, and marks it synced Due with the current UTC time. The
 * other factories call it and then link the bytes to an Image, a BodyPartImage or a User.
 * Placeholders get a URL and no picture, so isPlaceholder() holds for them until data is set.
 */
#include "model/entities/JPGImageData.h"

#include "model/entities/BodyPartImage.h"
#include "model/entities/DiagnosisAttachment.h"
#include "model/entities/Image.h"
#include "model/entities/User.h"
#include "model/store/ManagedObjectContext.h"
#include "picture/UtilMac.h"

namespace cutivo {

CUTIVO_TO_ONE_IMPL(JPGImageData, Image, image, setImage)
CUTIVO_TO_ONE_IMPL(JPGImageData, BodyPartImage, bodyPartImage, setBodyPartImage)
CUTIVO_TO_ONE_IMPL(JPGImageData, DiagnosisAttachment, diagnosisAttachmentImage,
                   setDiagnosisAttachmentImage)
CUTIVO_TO_ONE_IMPL(JPGImageData, User, user, setUser)

JPGImageData* JPGImageData::create(ManagedObjectContext& context, const QImage& picture) {
    auto* bytes = context.insert<JPGImageData>();
    // Skipping a null picture leaves data unwritten, which keeps a placeholder's data null for
    // isPlaceholder().
    if (!picture.isNull()) {
        bytes->setData(picture);
    }
    // offlineSynced is not set here, unlike in the Image and DiagnosisAttachment factories.
    bytes->setSynced(Due);
    bytes->setLastModified(QDateTime::currentDateTimeUtc());
    return bytes;
}

JPGImageData* JPGImageData::imageDataWithNSImage(const QImage& picture, Image* image) {
    JPGImageData* bytes = create(*image->context(), picture);
    image->setImage(bytes);
    return bytes;
}

JPGImageData* JPGImageData::profilePictureWithNSImage(const QImage& picture, User* user) {
    JPGImageData* bytes = create(*user->context(), picture);
    user->setPicture(bytes);
    // The user's thumbnail comes from imageResize with a kThumbnailSide by kThumbnailSide size,
    // not from thumbnailOf as for Image and BodyPartImage.
    user->setPictureThumbnail(
        UtilMac::imageResize(picture, QSize(UtilMac::kThumbnailSide, UtilMac::kThumbnailSide)));
    return bytes;
}

// The owner's context is dereferenced, so the owner must belong to one; any bytes the owner linked
// before are replaced by the new placeholder.
JPGImageData* JPGImageData::imageDataPlaceholderImage(Image* owner, const QString& url) {
    JPGImageData* bytes = create(*owner->context(), QImage());
    bytes->setUrl(url);
    owner->setImage(bytes);
    return bytes;
}

JPGImageData* JPGImageData::imageDataPlaceholderBodyPartImage(BodyPartImage* owner,
                                                              const QString& url) {
    JPGImageData* bytes = create(*owner->context(), QImage());
    bytes->setUrl(url);
    owner->setImage(bytes);
    return bytes;
}

} // namespace cutivo
