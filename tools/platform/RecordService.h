#pragma once

#include <optional>

#include <QJsonObject>

#include "PlatformStore.h"

namespace cutivo::platform {

class RequestContext;

// The outcome of a create-or-update: the stored record, or the refusal's message.
struct UploadResult {
    std::optional<StoredRecord> record;
    QString error;
};

// Records as one doctor may see and change them: access through the doctor's grants on the
// patient a record belongs to, and uploads that create or update.
class RecordService {
public:
    explicit RecordService(PlatformStore& store);

    // The patient, when the doctor holds a grant (0 own, 1 shared) on it.
    std::optional<StoredRecord> visiblePatient(qint64 doctorSsid, qint64 patientSsid);
    // A record of the given kind whose patient the doctor may see.
    std::optional<StoredRecord> visibleRecord(qint64 doctorSsid, qint64 ssid, const QString& kind);

    // Updates the record named by "ssid" (above 0), else the one with the same "sync_uuid"
    // under the same parent, else creates one. Fields not sent stay as they were.
    UploadResult upload(const RequestContext& context, const QString& kind, qint64 parentSsid,
                        qint64 patientSsid, const QJsonObject& fields);

    // Marks a record and everything below it deleted, all or nothing.
    bool deleteWithDependants(const StoredRecord& record);

private:
    UploadResult uploadInTransaction(const RequestContext& context, const QString& kind,
                                     qint64 parentSsid, qint64 patientSsid,
                                     const QJsonObject& fields);
    bool markTreeDeleted(const StoredRecord& record);
    std::optional<StoredRecord> existingFor(const RequestContext& context, const QString& kind,
                                            qint64 parentSsid, qint64 patientSsid, QString* error);

    PlatformStore& store_;
};

} // namespace cutivo::platform
