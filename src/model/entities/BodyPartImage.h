#pragma once

#include "model/entities/SyncEntity.h"

namespace cutivo {

class JPGImageData;
class Landmark;
class Patient;

// The codes of one body part as the body map names it.
struct BodyPartSite {
    qint64 bodySite = 0;
    qint64 bodySide = 0;
    qint64 facing = 0;
    QString description;
};

// A total-body photograph of one body part.
class BodyPartImage : public SyncEntity {
public:
    static constexpr const char* kEntityName = "BodyPartImage";

    CUTIVO_ATTR_INT(bodySite, setBodySite, 0)
    CUTIVO_ATTR_INT(bodySide, setBodySide, 0)
    CUTIVO_ATTR_INT(facing, setFacing, 0)
    CUTIVO_ATTR_TEXT(bodySiteString, setBodySiteString)
    CUTIVO_ATTR_DATE(date, setDate)
    CUTIVO_ATTR_TEXT(specs, setSpecs)
    CUTIVO_ATTR_INT(fullSizeImageSynced, setFullSizeImageSynced, 0)
    CUTIVO_ATTR_PICTURE(thumbnail, setThumbnail)
    CUTIVO_TO_ONE(JPGImageData, image, setImage)
    CUTIVO_TO_ONE(Patient, patient, setPatient)

    QList<Landmark*> landmarks() const;

    static BodyPartImage* bodyPartImageForPatient(Patient* patient, const BodyPartSite& site);
    void createThumbnail();
};

} // namespace cutivo
