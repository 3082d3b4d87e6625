/*
 * Reacts to a context's change set by keeping sync bookkeeping on sync entities. Updated records
 * whose tracked attributes really changed get synced and offlineSynced reset to 0 and, unless the
 * change already carried one, a fresh lastModified. Image byte records also pass that due mark and
 * the later timestamp to the record that owns them. Inserted records get a uuid, a lastModified
 * and, when they arrived with an ssid, a synced flag of 1.
 */
#include "sync/ChangeTracker.h"

#include <QDateTime>

#include "log/Log.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/entities/SyncEntity.h"
#include "model/store/ManagedObjectContext.h"
#include "sync/WireMapping.h"

namespace cutivo {
namespace {

const QString kSynced = QStringLiteral("synced");
const QString kLastModified = QStringLiteral("lastModified");
const QString kSsid = QStringLiteral("ssid");

// Attributes whose change makes a record due: its request table, plus the bytes of photographs.
QStringList trackedAttributes(const ManagedObject& object) {
    // Image byte records count only their byte attribute; other entities use their request table,
    // and an entity without one tracks nothing but objectDeleted.
    if (object.entityName() == QLatin1String("JPGImageData")) {
        return {QStringLiteral("data")};
    }
    if (object.entityName() == QLatin1String("PNGImageData")) {
        return {QStringLiteral("annotationData")};
    }
    const EntityWireMapping* table = WireMapping::forEntity(object.entityName());
    return table != nullptr ? table->requestAttributes() : QStringList();
}

bool isImageData(const ManagedObject& object) { return object.isKindOf(QStringLiteral("ImageData")); }

// The part of a change map that counts as an edit.
ChangeMap meaningfulChanges(const ManagedObject& object, const ChangeMap& changes) {
    const QStringList tracked = trackedAttributes(object);
    ChangeMap kept;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const QString& key = it.key();
        // A diagnosisRequestStatus change counts only when the new value is 1, and then only if
        // the table lists it; 0 or 2 is dropped.
        if (key == QLatin1String("diagnosisRequestStatus") && it.value().value.toLongLong() != 1) {
            continue;
        }
        // ssid and lastModified are bookkeeping, never edits, even when the table lists them.
        if (key == kSsid || key == kLastModified) {
            continue;
        }
        // objectDeleted is kept even when the table lacks it, so a deletion always makes the
        // record due.
        if (key != QLatin1String("objectDeleted") && !tracked.contains(key)) {
            continue;
        }
        kept.insert(key, it.value());
    }
    return kept;
}

// The owner takes the later of the two lastModified values; an owner with no valid time takes the
// bytes' time.
void markOwnerDue(ManagedObject* owner, const ManagedObject& bytes) {
    if (owner == nullptr) {
        return;
    }
    owner->setPrimitiveValue(kSynced, 0);
    const QDateTime ownerTime = owner->dateValue(kLastModified);
    const QDateTime bytesTime = bytes.dateValue(kLastModified);
    owner->setPrimitiveValue(kLastModified, ownerTime.isValid() && ownerTime > bytesTime ? ownerTime : bytesTime);
}

void markDue(ManagedObject& object, const ChangeMap& changes) {
    // A mole with a patient has both body-site crops cleared before it is marked due.
    if (auto* mole = dynamic_cast<Mole*>(&object); mole != nullptr && mole->patient() != nullptr) {
        mole->setPrimitiveValue(QStringLiteral("bodySiteThumbnail"), QVariant());
        mole->setPrimitiveValue(QStringLiteral("bodySiteImage"), QVariant());
        LOG_INFO("in Update: Delete mole body crops for patient {}", mole->patient()->objectId());
    }
    object.setPrimitiveValue(kSynced, 0);
    object.setPrimitiveValue(QStringLiteral("offlineSynced"), 0);
    // A change that set lastModified or ssid keeps that value instead of the current time.
    if (!changes.contains(kLastModified) && !changes.contains(kSsid)) {
        object.setPrimitiveValue(kLastModified, QDateTime::currentDateTimeUtc());
    }
    if (object.entityName() == QLatin1String("JPGImageData")) {
        ManagedObject* owner = object.object(QStringLiteral("image"));
        // JPG bytes belong to an image, or, failing that, to a user.
        markOwnerDue(owner != nullptr ? owner : object.object(QStringLiteral("user")), object);
    } else if (object.entityName() == QLatin1String("PNGImageData")) {
        markOwnerDue(object.object(QStringLiteral("annotationImage")), object);
    }
}

void handleUpdated(ManagedObject& object, const ChangeMap& changes) {
    // Any change touching synced is skipped, so writing synced, including the 0 markDue writes,
    // never marks the record due again.
    if (changes.isEmpty() || changes.contains(kSynced)) {
        return;
    }
    const ChangeMap kept = meaningfulChanges(object, changes);
    // A lone relationship change is not an edit.
    if (kept.isEmpty() || (kept.size() == 1 && kept.cbegin().value().isRelationship)) {
        return;
    }
    // Image bytes already marked synced (1) stay so; -1 stands for no value.
    if (isImageData(object) && object.integerValue(kSynced, -1) == 1) {
        return;
    }
    markDue(object, changes);
}

void handleInserted(ManagedObject& object, const ChangeMap& changes) {
    const qint64 ssid = object.integerValue(kSsid, -1);
    // Only a record with neither uuid nor ssid, one made locally, gets a new uuid.
    if (object.textValue(QStringLiteral("uuid")).isEmpty() && ssid == -1) {
        object.setPrimitiveValue(QStringLiteral("uuid"), SyncEntity::newUuid());
    }
    if (!changes.contains(kLastModified) && !object.dateValue(kLastModified).isValid()) {
        object.setPrimitiveValue(kLastModified, QDateTime::currentDateTimeUtc());
    }
    // A record inserted with an ssid and no synced value counts as synced, so it is not uploaded
    // again.
    if (ssid != -1 && object.integerValue(kSynced, -1) == -1) {
        object.setPrimitiveValue(kSynced, 1);
    }
}

} // namespace

// Updates are handled before inserts; objects that are not sync entities are ignored.
void ChangeTracker::handleDataModelChange(const ObjectsChange& change) {
    for (ManagedObject* object : change.updated) {
        if (object->isKindOf(QStringLiteral("SyncEntity"))) {
            handleUpdated(*object, change.changesOf(object));
        }
    }
    for (ManagedObject* object : change.inserted) {
        if (object->isKindOf(QStringLiteral("SyncEntity"))) {
            handleInserted(*object, change.changesOf(object));
        }
    }
}

} // namespace cutivo
