/*
 * Declares DiagnosisAttachment, a SyncEntity that ties one diagnosis to the JPEG bytes of an
 * attached picture.
 */
#pragma once

#include "model/entities/SyncEntity.h"

namespace cutivo {

class Diagnosis;
class JPGImageData;
class ManagedObjectContext;

// A picture attached to a diagnosis.
class DiagnosisAttachment : public SyncEntity {
public:
    static constexpr const char* kEntityName = "DiagnosisAttachment";

    CUTIVO_TO_ONE(Diagnosis, diagnosis, setDiagnosis)
    CUTIVO_TO_ONE(JPGImageData, image, setImage)

    static DiagnosisAttachment* imageWithNSImage(const QImage& picture,
                                                 ManagedObjectContext& context);
};

} // namespace cutivo
