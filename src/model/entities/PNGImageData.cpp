/*
 * Defines the drawing-bytes relations and builds a placeholder annotation for an image. The
 * placeholder is a new record holding only the URL, marked synced and stamped now, and then linked
 * as the image's annotation.
 */
#include "model/entities/PNGImageData.h"

#include "model/entities/Image.h"
#include "model/entities/User.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {

CUTIVO_TO_ONE_IMPL(PNGImageData, Image, annotationImage, setAnnotationImage)
CUTIVO_TO_ONE_IMPL(PNGImageData, User, user, setUser)

PNGImageData* PNGImageData::PNGPlaceholderImageDataForImage(Image* image, const QString& url) {
    auto* bytes = image->context()->insert<PNGImageData>();
    bytes->setUrl(url);
    bytes->setSynced(Synced);
    bytes->setLastModified(QDateTime::currentDateTimeUtc());
    image->setAnnotationImage(bytes);
    return bytes;
}

} // namespace cutivo
