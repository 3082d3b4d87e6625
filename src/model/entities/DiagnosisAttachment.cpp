/*
 * Defines the attachment's links and a factory that inserts an attachment together with new JPEG
 * bytes holding the picture, then marks both records for syncing.
 */
#include "model/entities/DiagnosisAttachment.h"

#include "model/entities/Diagnosis.h"
#include "model/entities/JPGImageData.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {

CUTIVO_TO_ONE_IMPL(DiagnosisAttachment, Diagnosis, diagnosis, setDiagnosis)
CUTIVO_TO_ONE_IMPL(DiagnosisAttachment, JPGImageData, image, setImage)

DiagnosisAttachment* DiagnosisAttachment::imageWithNSImage(const QImage& picture,
                                                           ManagedObjectContext& context) {
    auto* attachment = context.insert<DiagnosisAttachment>();
    auto* bytes = context.insert<JPGImageData>();
    bytes->setData(picture);
    attachment->setImage(bytes);
    // Both records get the same markers: synced Due, offlineSynced 0 and the same kind of current
    // UTC stamp. The diagnosis link is left for the caller to set.
    for (SyncEntity* record : {static_cast<SyncEntity*>(attachment), static_cast<SyncEntity*>(bytes)}) {
        record->setSynced(Due);
        record->setOfflineSynced(0);
        record->setLastModified(QDateTime::currentDateTimeUtc());
    }
    return attachment;
}

} // namespace cutivo
