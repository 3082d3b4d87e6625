/*
 * Sends due records to the connected phone and handles the phone's answers. A record's
 * offlineSynced is 0 when due, 2 while sent and unanswered, and 1 once answered with success. A
 * pass first returns stale pending records to due, then sends patients, moles, images, checkups,
 * images again and diagnoses, each a fetch of records changed within the recent window, most of
 * them tied to the doctor's patients and widened by the server's direct-send ids. Each send marks
 * the record 2 and saves before writing it; handleResponse sets 1 or 0, drops the record from the
 * pending and direct-send sets, and may start further sends.
 */
#include "link/MacAppSync.h"

#include <QDateTime>

#include "link/LinkLogText.h"
#include "link/LinkRecordLookup.h"
#include "link/ServerSocketUtil.h"
#include "link/SocketUtilHelper.h"
#include "log/Log.h"
#include "model/CoreDataUtil.h"
#include "model/entities/Checkup.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {
namespace {

const QString kOfflineSynced = QStringLiteral("offlineSynced");

double nowSeconds() {
    // Milliseconds since 1970 turned into seconds with a fraction, to compare with lastModified
    // and pending timestamps.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// Start of the window of recent changes, in the store's date form (seconds since 1970).
double windowStart() {
    // Records changed before this moment are left out of a pass unless they are in the direct-send
    // set; patients are left out regardless.
    return nowSeconds() - double(MacAppSync::kRecentWindowSeconds);
}

ServerSocketUtil* connectedServer() {
    ServerSocketUtil* server = ServerSocketUtil::existingInstance();
    // Sending needs a server instance, a connected socket and an active session; otherwise every
    // sender returns without work.
    if (server == nullptr || server->serverSocketStatus() != ServerSocketUtil::Connected ||
        !ServerSocketUtil::session().isActive()) {
        return nullptr;
    }
    return server;
}

qint64 doctorId() {
    const User* doctor = ServerSocketUtil::session().doctor();
    // -1 when the doctor's record cannot be found.
    return doctor != nullptr ? doctor->objectId() : -1;
}

QString patientsOfDoctor() {
    // With the two helpers below this builds nested subqueries: patients granted to the doctor,
    // their moles, and those moles' checkups; each needs the doctor's id bound once, at
    // grantedIds' placeholder.
    return QStringLiteral("patient IN (%1)").arg(LinkRecordLookup::grantedIds());
}

QString molesOfDoctor() {
    return QStringLiteral("SELECT id FROM \"Z_Mole\" WHERE %1").arg(patientsOfDoctor());
}

QString checkupsOfDoctor() {
    return QStringLiteral("SELECT id FROM \"Z_Checkup\" WHERE mole IN (%1)").arg(molesOfDoctor());
}

} // namespace

void MacAppSync::resetEntityPendingStatus(ManagedObjectContext& context) {
    // Every record left in the sent state becomes due again and the context is saved; unlike the
    // timeout reset, this ignores how long a record has waited.
    for (ManagedObject* record :
         context.fetch({QStringLiteral("SyncEntity"), QStringLiteral("offlineSynced = 2"), {}})) {
        record->setPrimitiveValue(kOfflineSynced, 0);
    }
    CoreDataUtil::saveContext(context);
}

void MacAppSync::syncEntities() {
    ServerSocketUtil* server = connectedServer();
    if (server == nullptr) {
        return;
    }
    LOG_INFO("Mac App Sync Entities Began - Server");
    // Stale pending records are reset before the fetches so they can go again in this same pass.
    resetPendingSyncEntitiesForTimeout(*server, *ServerSocketUtil::session().context);
    // Each fetch wants offlineSynced 0 or, for direct-send ids, not 2, so a record marked 2 by an
    // earlier send is not fetched again in the pass. Checkups go before diagnoses because a
    // diagnosis is sent only once its checkup is no longer due.
    postPatient();
    postMole();
    postImagesWithType(1);
    postCheckups();
    postImagesWithType(0);
    postDiagnoses();
}

void MacAppSync::sendSyncEntityThroughSocket(SyncEntity& record) {
    ServerSocketUtil* server = connectedServer();
    if (server == nullptr) {
        return;
    }
    const LinkSession& session = ServerSocketUtil::session();
    // The record is marked sent and saved before the write, so later fetches in the same pass skip
    // it; handleResponse or the timeout reset makes it due again.
    record.setPrimitiveValue(kOfflineSynced, 2);
    CoreDataUtil::saveContext(*session.context);
    // fullImage is the opposite of wasAskedInFull, which is true only for images of patients in
    // the whole-patient request list.
    const bool fullImage = !wasAskedInFull(*server, record);
    const QVariantMap message =
        SocketUtilHelper::createDictionaryForSyncEntity(record, session.doctorSsid, fullImage);
    LOG_INFO("{}\t{} {} {}", "sendSyncEntityThroughSocket", record.entityName().toStdString(),
             record.ssid(), record.uuidOrDefault().toStdString());
    server->writeDictionary(message);
}

void MacAppSync::postPatient() {
    // Patients get no direct-send widening; the binds follow the placeholders' order, window start
    // then doctor id.
    sendAll({QStringLiteral("Patient"),
             QStringLiteral("objectDeleted = 0 AND offlineSynced = 0 AND lastModified > ? AND "
                            "id IN (%1)")
                 .arg(LinkRecordLookup::grantedIds()),
             {windowStart(), doctorId()}});
}

void MacAppSync::postMole() {
    sendAll(addAnyDirectSendPredicate(
        {QStringLiteral("Mole"),
         QStringLiteral("offlineSynced = 0 AND lastModified > ? AND %1").arg(patientsOfDoctor()),
         {windowStart(), doctorId()}},
        QStringLiteral("Mole")));
}

void MacAppSync::postImagesWithType(int) {
    // The type does not narrow the selection: both calls of a pass send every due image.
    sendAll(addAnyDirectSendPredicate(
        {QStringLiteral("Image"),
         QStringLiteral("offlineSynced = 0 AND checkup IS NOT NULL AND lastModified > ? AND "
                        "image IN (SELECT id FROM \"Z_JPGImageData\" WHERE data IS NOT NULL) AND "
                        "checkup IN (%1)")
             .arg(checkupsOfDoctor()),
         {windowStart(), doctorId()}},
        QStringLiteral("Image")));
}

void MacAppSync::postCheckups() {
    sendAll(addAnyDirectSendPredicate(
        {QStringLiteral("Checkup"),
         QStringLiteral("offlineSynced = 0 AND lastModified > ? AND mole IN (%1)")
             .arg(molesOfDoctor()),
         {windowStart(), doctorId()}},
        QStringLiteral("Checkup")));
}

void MacAppSync::postDiagnoses() {
    // Only the window start is bound; a diagnosis goes only when its checkup is no longer due and,
    // when it refers to another diagnosis, that one is no longer due either.
    sendAll(addAnyDirectSendPredicate(
        {QStringLiteral("Diagnosis"),
         QStringLiteral("offlineSynced = 0 AND lastModified > ? AND "
                        "checkup IN (SELECT id FROM \"Z_Checkup\" WHERE offlineSynced != 0) AND "
                        "(referredBy IS NULL OR referredBy IN "
                        "(SELECT id FROM \"Z_Diagnosis\" WHERE offlineSynced != 0))"),
         {windowStart()}},
        QStringLiteral("Diagnosis")));
}

FetchRequest MacAppSync::addAnyDirectSendPredicate(FetchRequest request, const QString& entity) {
    ServerSocketUtil* server = ServerSocketUtil::existingInstance();
    // With no server or an empty direct-send set the request is returned unchanged.
    if (server == nullptr || server->directSendEntities().isEmpty()) {
        return request;
    }
    // One placeholder per id is appended after the request's own binds, in the same order: ids {7,
    // 9} turn condition A into "(A) OR (offlineSynced != 2 AND id IN (?,?))".
    QStringList placeholders;
    for (qint64 id : server->directSendEntities()) {
        placeholders << QStringLiteral("?");
        request.binds << id;
    }
    request.entity = entity;
    // A record asked for in full goes once; it is offered again only after its answer.
    request.where = QStringLiteral("(%1) OR (offlineSynced != 2 AND id IN (%2))")
                        .arg(request.where, placeholders.join(','));
    return request;
}

void MacAppSync::handleResponse(const QVariantMap& message) {
    LOG_INFO("{}\t{}", "handleResponse", LinkLogText::summary(message).toStdString());
    const LinkSession& session = ServerSocketUtil::session();
    if (!session.isActive()) {
        return;
    }
    const QString className = message.value(QStringLiteral("class")).toString();
    const QVariant ssid = message.value(QStringLiteral("object_ssid"));
    const QString uuid = message.value(QStringLiteral("object_uuid")).toString();
    const bool success = message.value(QStringLiteral("success")).toBool();
    // When no record is found, only the pending and direct-send entries below are cleaned.
    ManagedObject* record = LinkRecordLookup::find(*session.context, className, ssid, uuid);
    if (record == nullptr) {
        LOG_WARNING(
            "UH OH, in response and didn't find any object {}",
            LinkLogText::escaped(message.value(QStringLiteral("reason")).toString()).toStdString());
    } else {
        // Success marks the record done (1); a failure makes it due again (0) for a later pass.
        record->setPrimitiveValue(kOfflineSynced, success ? 1 : 0);
        LOG_INFO("{}", success ? "========  SUccessful sync" : "========== Unsuccessful sync");
        CoreDataUtil::saveContext(*session.context);
    }
    if (ServerSocketUtil* server = ServerSocketUtil::existingInstance()) {
        // The answered record is described like a pending entry, and every entry that sameRecord
        // matches with it is removed.
        PendingSyncEntity answered;
        if (!ssid.isNull()) {
            answered.syncSSID = ssid.toLongLong();
        }
        answered.syncUUID = uuid;
        answered.syncClass = className;
        server->pendingSyncs().removeIf(
            [&answered](const PendingSyncEntity& pending) { return pending.sameRecord(answered); });
        if (record != nullptr) {
            // Leaving the direct-send set ends this record's exception to the recent-window rule.
            server->directSendEntities().remove(record->objectId());
        }
    }
    if (success && className == QLatin1String("Checkup")) {
        LOG_INFO("=========== Start image syncing after checkup sync success");
        LOG_INFO("Don't run postImagesWithCheckup, only for Mac");
    }
    // An image answer starts another checkups fetch, and a diagnosis answer carrying sendDiagnosis
    // another diagnoses fetch, outside the regular pass.
    if (className == QLatin1String("Image")) {
        postCheckups();
    }
    if (className == QLatin1String("Diagnosis") &&
        message.value(QStringLiteral("sendDiagnosis")).toBool()) {
        postDiagnoses();
    }
}

void MacAppSync::resetPendingSyncEntitiesForTimeout(ServerSocketUtil& server,
                                                    ManagedObjectContext& context) {
    const double now = nowSeconds();
    // Entries whose record is gone are kept; entries whose record is no longer 2 are dropped; a
    // record still 2 waits until more than kPendingTimeoutSeconds have passed since the entry's
    // timestamp, then becomes due and its entry is dropped. E.g. were the timeout 60 s, an entry
    // stamped at 100 s is kept at 150 s and reset at 170 s.
    server.pendingSyncs().removeIf([&context, now](const PendingSyncEntity& pending) {
        const QVariant ssid = pending.syncSSID ? QVariant(*pending.syncSSID) : QVariant();
        ManagedObject* record =
            LinkRecordLookup::find(context, pending.syncClass, ssid, pending.syncUUID);
        if (record == nullptr) {
            LOG_WARNING("This is a little concerning...");
            return false;
        }
        if (record->integerValue(kOfflineSynced) != 2) {
            return true;
        }
        if (now - pending.timestamp <= kPendingTimeoutSeconds) {
            return false;
        }
        record->setPrimitiveValue(kOfflineSynced, 0);
        LOG_INFO("============ I reset this: {} {} ============", pending.syncClass.toStdString(),
                 pending.syncUUID.toStdString());
        return true;
    });
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addSecs(-kWholePatientRequestSeconds);
    // Whole-patient requests older than kWholePatientRequestSeconds are dropped, so their images
    // no longer count as asked in full.
    server.getAllPatientIDsList().removeIf(
        [&oldest](const auto& request) { return request.askedAt < oldest; });
    // One save covers every reset above.
    CoreDataUtil::saveContext(context);
}

bool MacAppSync::wasAskedInFull(ServerSocketUtil& server, const SyncEntity& record) {
    // Only images can be asked in full; an image without a checkup, mole or patient is not.
    if (record.entityName() != QLatin1String("Image")) {
        return false;
    }
    const Checkup* checkup = static_cast<const Image&>(record).checkup();
    const Mole* mole = checkup != nullptr ? checkup->mole() : nullptr;
    const Patient* patient = mole != nullptr ? mole->patient() : nullptr;
    if (patient == nullptr) {
        return false;
    }
    for (const auto& request : server.getAllPatientIDsList()) {
        // A patient with a uuid is matched by uuid only; one without is matched by ssid.
        const bool byUuid = !patient->uuidOrDefault().isEmpty();
        if (byUuid ? request.uuid == patient->uuidOrDefault() : request.ssid == patient->ssid()) {
            return true;
        }
    }
    return false;
}

void MacAppSync::sendAll(const FetchRequest& request) {
    ManagedObjectContext* context = ServerSocketUtil::session().context;
    // The fetch runs only while connected; each found record goes through
    // sendSyncEntityThroughSocket, which checks the connection again.
    if (connectedServer() == nullptr) {
        return;
    }
    for (ManagedObject* record : context->fetch(request)) {
        sendSyncEntityThroughSocket(*static_cast<SyncEntity*>(record));
    }
}

} // namespace cutivo
