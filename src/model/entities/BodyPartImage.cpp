/*
 * Gives BodyPartImage its links to its JPEG bytes and its patient, its landmark list, a factory
 * for a new photograph of one body site, and thumbnail creation from the linked bytes.
 */
#include "model/entities/BodyPartImage.h"

#include "model/entities/JPGImageData.h"
#include "model/entities/Landmark.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"
#include "picture/UtilMac.h"

namespace cutivo {

CUTIVO_TO_ONE_IMPL(BodyPartImage, JPGImageData, image, setImage)
CUTIVO_TO_ONE_IMPL(BodyPartImage, Patient, patient, setPatient)

QList<Landmark*> BodyPartImage::landmarks() const {
    return castObjects<Landmark>(objects(QStringLiteral("landmarks")));
}

// Inserts an empty JPGImageData next to the photograph in the patient's context and links the two;
// `patient` is dereferenced for its context, so it must not be null.
BodyPartImage* BodyPartImage::bodyPartImageForPatient(Patient* patient, const BodyPartSite& site) {
    ManagedObjectContext& context = *patient->context();
    auto* photograph = context.insert<BodyPartImage>();
    auto* bytes = context.insert<JPGImageData>();
    bytes->markFresh();
    photograph->setImage(bytes);
    photograph->setPatient(patient);
    photograph->markFresh();
    photograph->setFullSizeImageSynced(0);
    // The three site codes and the description are copied as given, without any check against the
    // body map.
    photograph->setBodySite(site.bodySite);
    photograph->setFacing(site.facing);
    photograph->setBodySide(site.bodySide);
    photograph->setBodySiteString(site.description);
    return photograph;
}

void BodyPartImage::createThumbnail() {
    const JPGImageData* bytes = image();
    // With no linked bytes, a null QImage goes to thumbnailOf; setPrimitiveValue is used rather
    // than setThumbnail, so a null result is stored as a null QImage rather than as an empty
    // value.
    setPrimitiveValue(QStringLiteral("thumbnail"),
                      UtilMac::thumbnailOf(bytes != nullptr ? bytes->data() : QImage()));
}

} // namespace cutivo
