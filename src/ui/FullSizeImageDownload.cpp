/*
 * Starts the platform download of a record's full-size picture. When it returns, the picture is
 * stored, the record's context is saved and the outcome is reported through done. Only the context
 * and the object id cross into the callback, where the record is looked up again, so a record
 * removed or a context destroyed in the meantime ends in done(false).
 */
#include "ui/FullSizeImageDownload.h"

#include <QImage>
#include <QPointer>

#include "log/Log.h"
#include "model/CoreDataUtil.h"
#include "model/store/ManagedObjectContext.h"
#include "sync/FullSizePicture.h"
#include "sync/ServerRequest.h"
#include "ui/RecordPicture.h"

namespace cutivo {

void FullSizeImageDownload::start(ManagedObject* record, Done done) {
    const QString path = RecordPicture::fullSizePath(record);
    // A missing record, a record without a context or an empty path reports failure at once and
    // sends no request.
    if (record == nullptr || record->context() == nullptr || path.isEmpty()) {
        LOG_WARNING("No full-size picture to download");
        done(false);
        return;
    }
    QPointer<ManagedObjectContext> context = record->context();
    const qint64 objectId = record->objectId();
    ServerRequest::downloadImageWithPath(
        path, ServerRequest::ImageVersion::Full, record,
        [context, objectId, done = std::move(done)](bool success, const QVariant& thumbnail) {
            ManagedObject* stored =
                context != nullptr ? context->existingObject(objectId) : nullptr;
            if (!success || stored == nullptr || !RecordPicture::hasData(stored)) {
                LOG_WARNING("Full-size picture download failed");
                done(false);
                return;
            }
            // The picture is stored in the record before the context is saved, so that the save
            // writes it.
            FullSizePicture::finishDownload(stored, thumbnail.value<QImage>());
            CoreDataUtil::saveContext(*context);
            done(true);
        });
}

} // namespace cutivo
