/*
 * Supplies the shared helpers the pull operations use: reaching the sync session's store, current
 * doctor and current patient, reading platform ids and text from raw JSON records, finding stored
 * records by platform id, and deciding whether a pulled record may overwrite a stored one. Each
 * store-facing helper asks ServerRequest for the session on every call, and returns null or does
 * nothing when there is no session or context. PulledRecords::highWater chooses the time a
 * last-sync attribute moves to. Join counts outstanding work so that a completion runs once, after
 * everyone has left.
 */
#include "sync/PullSupport.h"

#include "sync/PulledRecords.h"

#include "core/ServerDates.h"
#include "log/Log.h"
#include "model/CoreDataUtil.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"
#include "sync/ServerRequest.h"
#include "sync/SyncSession.h"
#include "sync/WireMapping.h"

namespace cutivo {

// The platform's own time wins when it sent one. Otherwise the newest valid last_modified among
// the raw records is used: records stamped 10:00 and 10:05 give 10:05. With no valid date at all
// the result is invalid, and setTime then leaves the stored time as it was.
QDateTime PulledRecords::highWater() const {
    if (serverTime.isValid()) {
        return serverTime;
    }
    QDateTime newest;
    for (const QJsonObject& raw : rawRecords) {
        const QDateTime modified =
            WireMapping::readDate(raw.value(QStringLiteral("last_modified")));
        if (modified.isValid() && (!newest.isValid() || modified > newest)) {
            newest = modified;
        }
    }
    return newest;
}

} // namespace cutivo

namespace cutivo::pull {

ManagedObjectContext* context() {
    SyncSession* session = ServerRequest::session();
    return session != nullptr ? session->context() : nullptr;
}

Doctor* currentDoctor() {
    SyncSession* session = ServerRequest::session();
    return session != nullptr ? session->currentDoctor() : nullptr;
}

Patient* currentPatient() {
    SyncSession* session = ServerRequest::session();
    return session != nullptr ? session->currentPatient() : nullptr;
}

// A null owner, a missing attribute and an invalid stored date all fall back to
// ServerDates::referenceDate(), so a first pull asks from that date.
QDateTime timeOf(const ManagedObject* owner, const QString& attribute) {
    const QDateTime time = owner != nullptr && owner->hasAttribute(attribute)
                               ? owner->dateValue(attribute)
                               : QDateTime();
    return time.isValid() ? time : ServerDates::referenceDate();
}

void setTime(ManagedObject* owner, const QString& attribute, const QDateTime& time) {
    if (owner != nullptr && owner->hasAttribute(attribute) && time.isValid()) {
        owner->setValue(attribute, time);
    }
}

std::optional<qint64> rawId(const QJsonObject& raw, const char* key) {
    const QJsonValue value = raw.value(QLatin1String(key));
    // Null and missing are both absent. A value QVariant can't turn into a whole number is absent
    // too.
    if (value.isNull() || value.isUndefined()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 id = value.toVariant().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

QString rawText(const QJsonObject& raw, const char* key) {
    const QJsonValue value = raw.value(QLatin1String(key));
    // Any value that isn't a JSON string, such as a number or null, gives an empty text.
    return value.isString() ? value.toString() : QString();
}

ManagedObject* stored(const QString& entity, std::optional<qint64> ssid) {
    ManagedObjectContext* store = context();
    // An id of -1 counts as no id, the same as an absent id or a missing context.
    if (store == nullptr || !ssid || *ssid == -1) {
        return nullptr;
    }
    // Several stored records can share one id; the first that isn't deleted is returned, so a
    // deleted duplicate never hides a live one.
    for (ManagedObject* record : CoreDataUtil::managedObjectsWithType(*store, entity, *ssid)) {
        if (!record->isDeleted()) {
            return record;
        }
    }
    return nullptr;
}

QHash<qint64, ManagedObject*> storedParents(const QString& entity, const QList<QJsonObject>& raws,
                                            const char* key) {
    ManagedObjectContext* store = context();
    QSet<qint64> ssids;
    // Ids are gathered into a set, so an id named by many raw records is queried once; absent ids
    // and -1 are dropped.
    for (const QJsonObject& raw : raws) {
        if (const auto ssid = rawId(raw, key); ssid && *ssid != -1) {
            ssids.insert(*ssid);
        }
    }
    QHash<qint64, ManagedObject*> parents;
    if (store == nullptr || ssids.isEmpty()) {
        return parents;
    }
    // The first record of each id that is not deleted, as stored() picks it.
    for (ManagedObject* record : CoreDataUtil::managedObjectsWithType(*store, entity, ssids)) {
        // A record without an ssid is read as -1.
        const qint64 ssid = record->integerValue(QStringLiteral("ssid"), -1);
        if (!record->isDeleted() && !parents.contains(ssid)) {
            parents.insert(ssid, record);
        }
    }
    return parents;
}

bool accepts(const ManagedObject* record, const QJsonObject& raw) {
    if (record == nullptr) {
        return false;
    }
    // A stored record with unsent local changes is not overwritten. It is logged and rejected, so
    // the caller skips it and it stays due for upload.
    if (WireMapping::keepsLocalChanges(*record, raw)) {
        LOG_INFO("Keeping the local changes of {} {}; it stays due for upload",
                 record->entityName().toStdString(),
                 record->integerValue(QStringLiteral("ssid"), -1));
        return false;
    }
    return true;
}

void markSynced(ManagedObject* record, bool offline) {
    record->setValue(QStringLiteral("synced"), 1);
    // The offline flag additionally sets offlineSynced; synced is set either way.
    if (offline) {
        record->setValue(QStringLiteral("offlineSynced"), 1);
    }
}

void save() {
    if (ManagedObjectContext* store = context()) {
        CoreDataUtil::saveContext(*store);
    }
}

void noteChanges() {
    if (ManagedObjectContext* store = context()) {
        store->processPendingChanges();
    }
}

std::shared_ptr<Join> Join::open(std::function<void()> done) {
    return std::shared_ptr<Join>(new Join(std::move(done)));
}

// The leave that brings the count to zero runs done, once. done_ is moved out and cleared before
// the call, so a leave made during done, or any later leave, finds it empty. For example, open
// gives 1, two enters give 3, and the third leave runs done.
void Join::leave() {
    if (--members_ == 0 && done_) {
        auto done = std::move(done_);
        done_ = nullptr;
        done();
    }
}

} // namespace cutivo::pull
