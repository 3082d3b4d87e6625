/*
 * Sets a thumbnail and the full-size flag on a downloaded Image or BodyPartImage; other objects
 * are left untouched.
 */
#include "sync/FullSizePicture.h"

#include <QImage>

#include "model/entities/BodyPartImage.h"
#include "model/entities/Checkup.h"
#include "model/entities/Image.h"

namespace cutivo {

void FullSizePicture::finishDownload(ManagedObject* picture, const QImage& thumbnail) {
    if (auto* image = dynamic_cast<Image*>(picture)) {
        if (thumbnail.isNull()) {
            // A null thumbnail means none came with the download, so one is built from the stored
            // picture.
            image->createThumbnail();
        } else {
            image->setPrimitiveValue(QStringLiteral("thumbnail"), thumbnail);
        }
        image->setFullSizeImageSynced(1);
        // A checkup's thumbnail is set only while it has none, so one already there stays.
        if (Checkup* checkup = image->checkup();
            checkup != nullptr && checkup->thumbnail().isNull()) {
            checkup->setValue(QStringLiteral("thumbnail"), image->thumbnail());
        }
    } else if (auto* photograph = dynamic_cast<BodyPartImage*>(picture)) {
        if (thumbnail.isNull()) {
            photograph->createThumbnail();
        } else {
            photograph->setPrimitiveValue(QStringLiteral("thumbnail"), thumbnail);
        }
        photograph->setFullSizeImageSynced(1);
    }
}

} // namespace cutivo
