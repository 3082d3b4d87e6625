/*
 * Decides which stored records a doctor may see, and writes create-or-update uploads and cascading
 * deletes. Visibility always goes through the doctor's grant on a patient: a patient is checked by
 * its own ssid, any other record by its patientSsid. An upload runs existingFor and the write
 * inside one store transaction. A delete walks the children depth first inside another, so a
 * failure leaves nothing half written.
 */
#include "RecordService.h"

#include "RequestContext.h"

namespace cutivo::platform {

RecordService::RecordService(PlatformStore& store)
    : store_(store) {}

std::optional<StoredRecord> RecordService::visiblePatient(qint64 doctorSsid, qint64 patientSsid) {
    const std::optional<int> permission = store_.permission(doctorSsid, patientSsid);
    // A missing grant and a negative permission both hide the patient.
    if (!permission || *permission < 0) {
        return std::nullopt;
    }
    std::optional<StoredRecord> patient = store_.find(patientSsid);
    // The ssid must also name a Patient record, so a grant pointing at another kind reveals
    // nothing.
    if (!patient || patient->kind != kind::patient) {
        return std::nullopt;
    }
    return patient;
}

std::optional<StoredRecord> RecordService::visibleRecord(qint64 doctorSsid, qint64 ssid,
                                                         const QString& kind) {
    std::optional<StoredRecord> record = store_.find(ssid);
    if (!record || record->kind != kind) {
        return std::nullopt;
    }
    if (kind == kind::patient) {
        return visiblePatient(doctorSsid, ssid);
    }
    if (!visiblePatient(doctorSsid, record->patientSsid)) {
        return std::nullopt;
    }
    return record;
}

std::optional<StoredRecord> RecordService::existingFor(const RequestContext& context,
                                                       const QString& kind, qint64 parentSsid,
                                                       qint64 patientSsid, QString* error) {
    // "ssid" wins over "sync_uuid": a positive ssid must name a record of this kind under this
    // patient, or the upload is refused. An absent ssid falls back to -1 and moves on to the uuid.
    const qint64 ssid = context.id("ssid");
    if (ssid > 0) {
        std::optional<StoredRecord> record = store_.find(ssid);
        if (!record || record->kind != kind || record->patientSsid != patientSsid) {
            *error = QStringLiteral("%1 %2 not found").arg(kind).arg(ssid);
            return std::nullopt;
        }
        return record;
    }
    const QString uuid = context.text("sync_uuid");
    // Neither key was sent: there is no record and no error, so the caller creates a new record.
    if (uuid.isEmpty()) {
        return std::nullopt;
    }
    return store_.findByUuid(kind, uuid, parentSsid);
}

UploadResult RecordService::upload(const RequestContext& context, const QString& kind,
                                   qint64 parentSsid, qint64 patientSsid,
                                   const QJsonObject& fields) {
    UploadResult result;
    // Finding the record and writing it are one transaction: two identical uploads at once
    // make one record, and two field changes at once both land.
    store_.inTransaction([&] {
        result = uploadInTransaction(context, kind, parentSsid, patientSsid, fields);
        // Returning false rolls the transaction back, so a refused upload changes nothing.
        return result.record.has_value();
    });
    // Ensures that an empty record always comes with a message.
    if (!result.record && result.error.isEmpty()) {
        result.error = QStringLiteral("%1 could not be stored").arg(kind);
    }
    return result;
}

UploadResult RecordService::uploadInTransaction(const RequestContext& context, const QString& kind,
                                                qint64 parentSsid, qint64 patientSsid,
                                                const QJsonObject& fields) {
    QString error;
    std::optional<StoredRecord> existing =
        existingFor(context, kind, parentSsid, patientSsid, &error);
    if (!error.isEmpty()) {
        return {std::nullopt, error};
    }
    // Uploads never revive a deleted record, and they do not make a new record under the same ssid
    // or uuid.
    if (existing && existing->deleted) {
        return {std::nullopt, QStringLiteral("%1 %2 was deleted").arg(kind).arg(existing->ssid)};
    }
    // Starting from the existing record keeps its ssid, its uuid and any fields that were not
    // sent; insert assigns the ssid of a new record.
    StoredRecord record = existing.value_or(StoredRecord{});
    record.kind = kind;
    record.parentSsid = parentSsid;
    record.patientSsid = patientSsid;
    const QString uuid = context.text("sync_uuid");
    // An empty sync_uuid keeps the stored uuid instead of blanking it.
    if (!uuid.isEmpty()) {
        record.uuid = uuid;
    }
    // Sent keys overwrite and absent keys survive: a stored {a:1,b:2} plus a sent {b:3} gives
    // {a:1,b:3}.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        record.fields.insert(it.key(), it.value());
    }
    const bool stored = existing ? store_.update(record) : store_.insert(record) > 0;
    if (!stored) {
        return {std::nullopt, QStringLiteral("%1 could not be stored").arg(kind)};
    }
    return {record, {}};
}

bool RecordService::deleteWithDependants(const StoredRecord& record) {
    return store_.inTransaction([&] { return markTreeDeleted(record); });
}

bool RecordService::markTreeDeleted(const StoredRecord& record) {
    for (const StoredRecord& child : store_.children(record.ssid)) {
        // Templates hang under a doctor and are left alive when the doctor is deleted. Children
        // are marked before their parent, and any failure stops the walk so that the transaction
        // rolls back.
        if (child.kind != kind::diagnosisTemplate && !markTreeDeleted(child)) {
            return false;
        }
    }
    return store_.markDeleted(record.ssid);
}

} // namespace cutivo::platform
