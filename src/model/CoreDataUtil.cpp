/*
 * Looks up records by their server id (ssid) and uuid, and runs start-up housekeeping that resets
 * or deletes records by their sync marks. Each lookup builds a where clause with `?` placeholders
 * and a matching bind list, then hands it to the context's fetch or exists. The set overloads
 * expand a set into one placeholder per value. The housekeeping methods change records and then
 * save through saveContext, which logs the error and the store path and returns false rather than
 * throwing.
 */
#include "model/CoreDataUtil.h"

#include "log/Log.h"
#include "model/entities/User.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {
namespace {

// Each value is appended to binds as its placeholder is emitted, so clause and binds stay aligned.
// For example, {5, 9} gives "?, ?" and two binds, in set iteration order rather than sorted. An
// empty set gives an empty string, so callers must check for emptiness first.
QString inList(const QSet<qint64>& values, QVariantList& binds) {
    QStringList placeholders;
    for (qint64 value : values) {
        placeholders << QStringLiteral("?");
        binds << value;
    }
    return placeholders.join(QStringLiteral(", "));
}

} // namespace

bool CoreDataUtil::saveContext(ManagedObjectContext& context) {
    QString error;
    if (!context.save(&error)) {
        LOG_ERROR("Could not save context {} {}", error.toStdString(),
                  context.store().path().toStdString());
        return false;
    }
    return true;
}

QList<ManagedObject*> CoreDataUtil::managedObjectsWithType(ManagedObjectContext& context,
                                                           const QString& entity, qint64 ssid,
                                                           const QString& uuid) {
    // The ssid != -1 guard stops records still at the model's default ssid of -1 from matching a
    // caller that passes -1 with a uuid; such a lookup then rests on the uuid alone. Without a
    // uuid, ssid -1 matches every record still at -1.
    if (!uuid.isEmpty()) {
        return context.fetch({entity, QStringLiteral("(ssid != -1 AND ssid = ?) OR uuid = ?"),
                              {ssid, uuid}});
    }
    return context.fetch({entity, QStringLiteral("ssid = ?"), {ssid}});
}

bool CoreDataUtil::managedObjectExistWithType(ManagedObjectContext& context, const QString& entity,
                                              qint64 ssid, const QString& uuid) {
    FetchRequest request{entity};
    // There are three cases. No uuid matches on ssid only. An ssid of -1 matches on uuid only, so
    // unassigned records are not counted. Otherwise either may match; for example, ssid 42 with
    // uuid "a" binds {42, "a"} to "ssid = ? OR uuid = ?".
    if (uuid.isEmpty()) {
        request.where = QStringLiteral("ssid = ?");
        request.binds = {ssid};
    } else if (ssid == -1) {
        request.where = QStringLiteral("uuid = ?");
        request.binds = {uuid};
    } else {
        request.where = QStringLiteral("ssid = ? OR uuid = ?");
        request.binds = {ssid, uuid};
    }
    return context.exists(request);
}

QList<ManagedObject*> CoreDataUtil::managedObjectsWithType(ManagedObjectContext& context,
                                                           const QString& entity,
                                                           const QSet<qint64>& ssids) {
    // This return keeps the clause from ever becoming "ssid IN ()".
    if (ssids.isEmpty()) {
        return {};
    }
    QVariantList binds;
    const QString list = inList(ssids, binds);
    return context.fetch({entity, QStringLiteral("ssid IN (%1)").arg(list), binds});
}

QHash<qint64, qint64> CoreDataUtil::managedObjectIdsWithType(ManagedObjectContext& context,
                                                             const QString& entity,
                                                             const QSet<qint64>& ssids) {
    // If two records share an ssid, the one fetched later wins, because insert replaces the
    // earlier entry.
    QHash<qint64, qint64> identities;
    for (ManagedObject* object : managedObjectsWithType(context, entity, ssids)) {
        identities.insert(object->integerValue(QStringLiteral("ssid"), -1), object->objectId());
    }
    return identities;
}

QList<ManagedObject*> CoreDataUtil::managedObjectsWithType(ManagedObjectContext& context,
                                                           const QString& entity,
                                                           const QString& where,
                                                           const QVariantList& binds) {
    return context.fetch({entity, where, binds});
}

void CoreDataUtil::resetEntityPendingStatus(ManagedObjectContext& context) {
    // Mark 2 is the in-flight state. It goes back to 0 for sync records reached through
    // SyncEntity, and for full-size images on Image and BodyPartImage.
    for (ManagedObject* object : context.fetch({QStringLiteral("SyncEntity"), QStringLiteral("synced = 2"), {}})) {
        object->setPrimitiveValue(QStringLiteral("synced"), 0);
    }
    for (const char* entity : {"Image", "BodyPartImage"}) {
        for (ManagedObject* object : context.fetch(
                 {QString::fromLatin1(entity), QStringLiteral("fullSizeImageSynced = 2"), {}})) {
            object->setPrimitiveValue(QStringLiteral("fullSizeImageSynced"), 0);
        }
    }
    // A failed save is only logged by saveContext; this method reports nothing to its caller.
    saveContext(context);
}

void CoreDataUtil::cleanDiagnosisAttachmentEntities(ManagedObjectContext& context) {
    for (ManagedObject* attachment :
         context.fetch({QStringLiteral("DiagnosisAttachment"), QStringLiteral("synced = 1"), {}})) {
        // In the model, the attachment's image relation cascades, so its JPGImageData goes with
        // it.
        context.deleteObject(attachment);
    }
    saveContext(context);
}

User* CoreDataUtil::userWithLoginName(ManagedObjectContext& context, const QString& loginName) {
    // An empty login name returns null without a query, so it can never match users whose email or
    // username is empty.
    if (loginName.isEmpty()) {
        return nullptr;
    }
    FetchRequest request{QStringLiteral("User"),
                         QStringLiteral("objectDeleted = 0 AND (email = ? OR username = ?)"),
                         {loginName, loginName}};
    // If several live users match, the first in store order is returned.
    request.limit = 1;
    const auto found = context.fetch(request);
    return found.isEmpty() ? nullptr : static_cast<User*>(found.first());
}

} // namespace cutivo
