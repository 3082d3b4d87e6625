/*
 * Looks up records the peer names and checks a doctor's grants on a patient through the context's
 * fetch and count. find prefers the platform id, falls back to the uuid, and returns at most one
 * record; the grant checks count Permission rows linking the patient and the doctor.
 */
#include "link/LinkRecordLookup.h"

#include "model/entities/Permission.h"
#include "model/entities/User.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {

ManagedObject* LinkRecordLookup::find(ManagedObjectContext& context, const QString& entity,
                                      const QVariant& ssid, const QVariant& uuid) {
    // An empty or unknown entity name returns null before any query.
    if (entity.isEmpty() || context.model().entity(entity) == nullptr) {
        return nullptr;
    }
    // The ssid counts only when it converts to a number other than -1, and the uuid only when it
    // holds a string; a uuid of another type is ignored.
    bool numeric = false;
    const qint64 platformId = ssid.toLongLong(&numeric);
    const QString localId = uuid.typeId() == QMetaType::QString ? uuid.toString() : QString();
    FetchRequest request{entity};
    if (numeric && platformId != -1) {
        request.where = QStringLiteral("ssid = ?");
        request.binds = {platformId};
    } else if (!localId.isEmpty()) {
        request.where = QStringLiteral("uuid = ?");
        request.binds = {localId};
    } else {
        return nullptr;
    }
    request.limit = 1;
    auto found = context.fetch(request);
    // E.g. ssid 57 with uuid "A": when no record has ssid 57, the record with uuid "A" is searched
    // for instead.
    if (found.isEmpty() && numeric && platformId != -1 && !localId.isEmpty()) {
        // A record sent before the platform gave it an id is known by its uuid only.
        request.where = QStringLiteral("uuid = ?");
        request.binds = {localId};
        found = context.fetch(request);
    }
    return found.isEmpty() ? nullptr : found.first();
}

bool LinkRecordLookup::isGrantedTo(ManagedObjectContext& context, const ManagedObject& patient,
                                   const User* doctor) {
    if (doctor == nullptr) {
        return false;
    }
    FetchRequest request{
        QStringLiteral("Permission"),
        QStringLiteral("permSyncEntity = ? AND permUser = ? AND permissionType != -1"),
        {patient.objectId(), doctor->objectId()}};
    // Any grant row whose type is not -1 counts, so several grants on the same patient also pass.
    return context.count(request) > 0;
}

bool LinkRecordLookup::holdsOwnOrSharedGrant(ManagedObjectContext& context,
                                             const ManagedObject& patient, const User* doctor) {
    if (doctor == nullptr) {
        return false;
    }
    FetchRequest request{
        QStringLiteral("Permission"),
        QStringLiteral("permSyncEntity = ? AND permUser = ? AND permissionType IN (?, ?)"),
        {patient.objectId(), doctor->objectId(), int(Permission::Own), int(Permission::Shared)}};
    return context.count(request) > 0;
}

// The subquery does not filter by permission type; callers bind the doctor's id at its one
// placeholder.
QString LinkRecordLookup::grantedIds() {
    return QStringLiteral("SELECT permSyncEntity FROM \"Z_Permission\" WHERE permUser = ?");
}

} // namespace cutivo
