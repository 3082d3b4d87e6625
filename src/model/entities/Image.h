#pragma once

#include "model/entities/SyncEntity.h"

namespace cutivo {

class Checkup;
class JPGImageData;
class ManagedObjectContext;
class PNGImageData;

// One clinical (macro) or dermoscopic (micro) photograph of a checkup.
class Image : public SyncEntity {
public:
    static constexpr const char* kEntityName = "Image";
    enum Type { Dermoscopic = 0, Clinical = 1 };

    CUTIVO_ATTR_INT(imageType, setImageType, 0)
    CUTIVO_ATTR_DATE(date, setDate)
    CUTIVO_ATTR_TEXT(specs, setSpecs)
    CUTIVO_ATTR_TEXT(comments, setComments)
    CUTIVO_ATTR_REAL(zoomRatio, setZoomRatio)
    CUTIVO_ATTR_REAL(pixelSize, setPixelSize)
    CUTIVO_ATTR_BOOL(hasParent, setHasParent)
    CUTIVO_ATTR_INT(fullSizeImageSynced, setFullSizeImageSynced, 0)
    CUTIVO_ATTR_PICTURE(thumbnail, setThumbnail)
    CUTIVO_TO_ONE(JPGImageData, image, setImage)
    CUTIVO_TO_ONE(PNGImageData, annotationImage, setAnnotationImage)
    CUTIVO_TO_ONE(Checkup, checkup, setCheckup)
    CUTIVO_TO_ONE(User, owner, setOwner)

    // Nothing without a checkup.
    static Image* imageWithNSImage(const QImage& picture, const QDateTime& date,
                                   const QString& specs, const QString& comment, Checkup* checkup,
                                   qint64 imageType, ManagedObjectContext& context);
    // Fits the photograph into the thumbnail box; stored without counting as an edit.
    void createThumbnail();
};

} // namespace cutivo
