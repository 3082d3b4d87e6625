/*
 * Finds the records the signed-in doctor has changed or deleted, sends each to the platform in its
 * own request, and writes each answer back into the store. syncEntities runs a pass: dueRecords
 * selects each kind by SQL in parent-before-child order, and syncEntity marks each record in
 * flight (synced = 2) and calls the matching ServerRequest upload or deletion. finishUpload, or
 * the deletion callback, then settles synced, ssid and the counters. uploading_ counts uploads in
 * flight per record so that a deletion waits for its upload's answer, while inFlight_ counts all
 * open requests. A pass run while signed out arms a single-shot retry timer instead.
 */
#include "sync/UploadPass.h"

#include "core/KeychainCredentials.h"
#include "log/Log.h"
#include "model/CoreDataUtil.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/DiagnosisAttachment.h"
#include "model/entities/Doctor.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/entities/SelfExam.h"
#include "model/store/ManagedObjectContext.h"
#include "model/store/ManagedObjectRef.h"
#include "sync/SyncSession.h"

namespace cutivo {
namespace {

// Patients the doctor holds a grant on.
const QString kVisible =
    QStringLiteral("(SELECT permSyncEntity FROM \"Z_Permission\" WHERE permUser = ?)");
// Moles of visible patients. Checkups built on these must already carry a platform id (ssid != -1)
// before their children are picked.
const QString kVisibleMoles =
    QStringLiteral("(SELECT id FROM \"Z_Mole\" WHERE patient IN ") + kVisible + QLatin1Char(')');
const QString kSentCheckups = QStringLiteral("(SELECT id FROM \"Z_Checkup\" WHERE ssid != -1 AND mole IN ") +
                              kVisibleMoles + QLatin1Char(')');
// Bytes records that hold picture data. Pictures without data are never selected for upload.
const QString kWithData = QStringLiteral("(SELECT id FROM \"Z_JPGImageData\" WHERE data IS NOT NULL)");

struct Selection {
    const char* entity;
    QString where;
};

// The kinds in upload order, each with the rule that makes a record of it due.
QList<Selection> selections() {
    // Order matters because a child is picked only once its parent has a platform id. A new mole
    // and its new checkup are therefore not sent in the same pass; the checkup waits until the
    // mole's answer has given the mole an ssid.
    return {
        {"Doctor", QStringLiteral("synced = 0 AND id = ?")},
        {"Patient", QStringLiteral("synced = 0 AND id IN ") + kVisible},
        {"Mole", QStringLiteral("synced = 0 AND patient IN ") + kVisible},
        {"Checkup", QStringLiteral("synced = 0 AND mole IN (SELECT id FROM \"Z_Mole\" WHERE ssid != -1 AND "
                                   "patient IN ") + kVisible + QLatin1Char(')')},
        {"Image", QStringLiteral("(synced = 0 OR fullSizeImageSynced = 0) AND checkup IN ") + kSentCheckups +
                      QStringLiteral(" AND image IN ") + kWithData},
        {"SelfExam", QStringLiteral("synced = 0 AND completionDate IS NOT NULL AND checkup IN ") + kSentCheckups},
        {"Diagnosis", QStringLiteral("synced = 0 AND checkup IN ") + kSentCheckups +
                          QStringLiteral(" AND (referredBy IS NULL OR referredBy IN (SELECT id FROM "
                                         "\"Z_Diagnosis\" WHERE ssid != -1))")},
        {"DiagnosisAttachment",
         QStringLiteral("synced = 0 AND image IN ") + kWithData +
             QStringLiteral(" AND diagnosis IN (SELECT id FROM \"Z_Diagnosis\" WHERE ssid != -1 AND checkup IN "
                            "(SELECT id FROM \"Z_Checkup\" WHERE mole IN ") +
             kVisibleMoles + QStringLiteral("))")},
        {"BodyPartImage", QStringLiteral("synced = 0 AND patient IN ") + kVisible +
                              QStringLiteral(" AND image IN ") + kWithData},
    };
}

// Gives null when no session is set, and every caller then does nothing.
ManagedObjectContext* contextOf() {
    SyncSession* session = ServerRequest::session();
    return session != nullptr ? session->context() : nullptr;
}

void save() {
    if (ManagedObjectContext* context = contextOf()) {
        CoreDataUtil::saveContext(*context);
    }
}

} // namespace

UploadPass& UploadPass::shared() {
    // Allocated once and never deleted, so the instance and its timer stay valid for every later
    // call.
    static UploadPass* pass = new UploadPass();
    return *pass;
}

UploadPass::UploadPass() {
    // Single-shot, so a signed-out pass schedules exactly one later try of syncEntities.
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, &UploadPass::syncEntities);
}

QList<ManagedObject*> UploadPass::dueRecords() {
    SyncSession* session = ServerRequest::session();
    ManagedObjectContext* context = contextOf();
    Doctor* doctor = session != nullptr ? session->currentDoctor() : nullptr;
    QList<ManagedObject*> due;
    if (context == nullptr || doctor == nullptr) {
        return due;
    }
    for (const Selection& selection : selections()) {
        // Every "?" in a rule stands for the doctor's id, so the bind list is that id repeated.
        // Each rule here has one, because the nested sub-selects all reuse kVisible once.
        const int placeholders = static_cast<int>(selection.where.count(QLatin1Char('?')));
        const QVariantList binds(placeholders, doctor->objectId());
        // A deletion needs only the record's own id: dependants whose parent is already gone
        // would otherwise never leave the store.
        const QString where = QStringLiteral("(%1) OR (objectDeleted = 1 AND synced = 0)").arg(selection.where);
        for (ManagedObject* record :
             context->fetch({QString::fromLatin1(selection.entity), where, binds})) {
            // A deletion whose record still has an upload in flight is left for a later pass.
            if (!deletionWaitsForUpload(record)) {
                due.append(record);
            }
        }
    }
    return due;
}

bool UploadPass::deletionWaitsForUpload(const ManagedObject* record) const {
    // True only for a record marked deleted that has an upload in flight and no platform id yet.
    return uploading_.contains(record) && record->boolValue(QStringLiteral("objectDeleted")) &&
           record->integerValue(QStringLiteral("ssid"), -1) == -1;
}

void UploadPass::syncEntities() {
    if (!ServerRequest::isLoggedIn()) {
        // An active timer is not restarted, so repeated calls while signed out keep the first
        // deadline.
        if (!retry_.isActive()) {
            retry_.start();
        }
        return;
    }
    for (ManagedObject* record : dueRecords()) {
        syncEntity(record);
    }
    // Runs once every request of the pass has been started, not once they have been answered.
    if (afterPass_) {
        afterPass_();
    }
}

void UploadPass::syncEntity(ManagedObject* record, ServerRequest::Completion completion) {
    // Without the key, pictures and health numbers read as absent: an upload now would send
    // them empty. The record stays due until the key store is unlocked.
    if (record->context() != nullptr && !record->context()->canEncrypt()) {
        const QString reason = QStringLiteral("The key store is locked");
        LOG_WARNING("Upload of {} {} held back: the key store is locked",
                    record->entityName().toStdString(), record->objectId());
        emit recordAnswered(false, reason);
        if (completion) {
            completion(false, reason);
        }
        return;
    }
    // Finishing it as never sent would leave the copy the platform is creating now for good.
    if (deletionWaitsForUpload(record)) {
        const QString reason = QStringLiteral("Its upload still waits for the platform's answer");
        LOG_INFO("Deletion of {} {} waits for the answer to its upload",
                 record->entityName().toStdString(), record->objectId());
        emit recordAnswered(false, reason);
        if (completion) {
            completion(false, reason);
        }
        return;
    }
    // Counted only after the two early refusals, which complete without a matching decrement.
    ++inFlight_;
    // The record may be deleted, or its context closed, before the answer comes: it is found
    // again by its id, and an answer for a record that is gone changes nothing.
    const ManagedObjectRef sent(record);
    // The raw pointer is only a key for uploading_, so the count can be lowered even when the
    // record has gone.
    const ManagedObject* key = record;
    auto finish = [this, sent, key, completion](bool success, const QVariant& content) {
        finishUpload(key, sent.get(), success, content, completion);
    };
    // handleSyncResponse changes synced only while it still reads 2, so a record set back to 0 by
    // an edit in the meantime stays due.
    record->setValue(QStringLiteral("synced"), 2);
    if (record->boolValue(QStringLiteral("objectDeleted"))) {
        auto finishDeletion = [this, sent, completion](bool success, const QVariant& content) {
            if (ManagedObject* live = sent.get()) {
                handleDeleteResponse(live, success, content);
            }
            --inFlight_;
            emit recordAnswered(success, success ? QString() : content.toString());
            if (completion) {
                completion(success, content);
            }
        };
        // A record the platform never received is deleted locally, with a success answer and no
        // request.
        if (record->integerValue(QStringLiteral("ssid"), -1) == -1) {
            finishDeletion(true, QStringLiteral("not synced ever."));
        } else {
            ServerRequest::deleteObject(record, finishDeletion);
        }
        return;
    }
    // Saved before sending, so the in-flight marks are stored while the request travels.
    save();
    // Counted rather than flagged, since syncEntity can send the same record again before the
    // first answer arrives.
    ++uploading_[record];
    const QString type = record->entityName();
    if (type == QLatin1String("Doctor") || type == QLatin1String("Patient")) {
        ServerRequest::postUser(static_cast<User*>(record), finish);
    } else if (type == QLatin1String("Mole")) {
        ServerRequest::postMole(static_cast<Mole*>(record), finish);
    } else if (type == QLatin1String("Checkup")) {
        ServerRequest::postCheckup(static_cast<Checkup*>(record), finish);
    } else if (type == QLatin1String("Image")) {
        // handleSyncResponse turns a 2 back to 0 whatever the outcome. Only postImage's read-back,
        // by setting 1, marks the full-size picture as sent.
        record->setPrimitiveValue(QStringLiteral("fullSizeImageSynced"), 2);
        ServerRequest::postImage(static_cast<Image*>(record), finish);
    } else if (type == QLatin1String("DiagnosisAttachment")) {
        ServerRequest::postDiagnosisAttachmentImage(static_cast<DiagnosisAttachment*>(record), finish);
    } else if (type == QLatin1String("SelfExam")) {
        if (record->value(QStringLiteral("ssid")).isNull()) {
            record->setPrimitiveValue(QStringLiteral("ssid"), -1);
        }
        ServerRequest::postSelfExam(static_cast<SelfExam*>(record), finish);
    } else if (type == QLatin1String("Diagnosis")) {
        ServerRequest::postDiagnosis(static_cast<Diagnosis*>(record), finish);
    } else if (type == QLatin1String("BodyPartImage")) {
        ServerRequest::postBodyPartImage(static_cast<BodyPartImage*>(record), finish);
    } else {
        --inFlight_; // nothing is sent; the record stays in flight until the next launch
        if (--uploading_[record] <= 0) {
            uploading_.remove(record);
        }
    }
}

void UploadPass::finishUpload(const ManagedObject* key, ManagedObject* record, bool success,
                              const QVariant& content,
                              const ServerRequest::Completion& completion) {
    // Lowered before the answer is handled, so the record's next deletion is no longer held back.
    if (--uploading_[key] <= 0) {
        uploading_.remove(key);
    }
    if (record != nullptr) {
        handleSyncResponse(record, success, content);
    }
    // Deleted by the doctor while this upload travelled: the record stays due with the id just
    // given, and the next pass sends its deletion.
    if (record != nullptr && success && !record->isDeleted() &&
        record->boolValue(QStringLiteral("objectDeleted"))) {
        LOG_INFO("{} {} was deleted while its upload was in flight; the next pass deletes it",
                 record->entityName().toStdString(), record->objectId());
    }
    --inFlight_;
    emit recordAnswered(success, success ? QString() : content.toString());
    if (completion) {
        completion(success, content);
    }
}

void UploadPass::handleSyncResponse(ManagedObject* record, bool success, const QVariant& content) {
    if (record->integerValue(QStringLiteral("synced"), -1) == 2) {
        record->setValue(QStringLiteral("synced"), success ? 1 : 0);
    }
    if (record->entityName() == QLatin1String("Image") &&
        record->integerValue(QStringLiteral("fullSizeImageSynced"), 0) == 2) {
        record->setPrimitiveValue(QStringLiteral("fullSizeImageSynced"), 0);
    }
    // A user's picture record follows the user's outcome: 1 on success, 0 otherwise.
    if (record->isKindOf(QStringLiteral("User"))) {
        if (ManagedObject* picture = record->object(QStringLiteral("picture"))) {
            picture->setValue(QStringLiteral("synced"), success ? 1 : 0);
        }
    }
    if (success) {
        // On success, content carries the platform id the record now keeps.
        record->setValue(QStringLiteral("ssid"), content.toLongLong());
    } else {
        const QString message = content.toString();
        LOG_ERROR("MyError in Sync: {}", message.toStdString());
        // An answer asking for a login starts one background sign-in with the stored credentials;
        // the record stays due for the next pass.
        if (message.contains(QLatin1String("please login first"))) {
            reauthenticateInBackground();
        }
    }
    save();
}

void UploadPass::reauthenticateInBackground() {
    // Only one background sign-in runs at a time; the flag clears when its answer arrives.
    if (reauthenticating_) {
        return;
    }
    reauthenticating_ = true;
    LOG_INFO("Trying to reauthenticate in the background");
    ServerRequest::authenticateUsingEmail(KeychainCredentials::getUsernameFromKeychain(),
                                          KeychainCredentials::getPasswordFromKeychain(), true,
                                          [this](bool success, const QVariant& content) {
                                              reauthenticating_ = false;
                                              if (success) {
                                                  LOG_INFO("Reauthenticate Success");
                                              } else {
                                                  LOG_INFO("Reauthenticate Background Failed: {}",
                                                           content.toString().toStdString());
                                              }
                                          });
}

void UploadPass::handleDeleteResponse(ManagedObject* record, bool success, const QVariant& content) {
    ManagedObjectContext* context = record->context();
    if (success) {
        // Dependants are marked before the record itself is deleted, so they are still reachable
        // through its relationships.
        propagateDeletion(record);
        context->deleteObject(record);
        context->processPendingChanges();
    } else {
        LOG_ERROR("MyError in Sync: {}", content.toString().toStdString());
    }
    CoreDataUtil::saveContext(*context);
}

void UploadPass::propagateDeletion(ManagedObject* record) {
    // A record already removed by a cascade has no dependants left to walk.
    if (record->isDeleted()) {
        LOG_INFO("Already deleted {} with ssid = {}, must've been deleted through Core Data cascade",
                 record->entityName().toStdString(), record->integerValue(QStringLiteral("ssid"), -1));
        return;
    }
    QList<ManagedObject*> dependants;
    const QString type = record->entityName();
    if (type == QLatin1String("Patient")) {
        dependants = record->objects(QStringLiteral("moles"));
    } else if (type == QLatin1String("Mole")) {
        dependants = record->objects(QStringLiteral("checkups"));
    } else if (type == QLatin1String("Checkup")) {
        dependants = record->objects(QStringLiteral("diagnoses"));
        if (ManagedObject* selfExam = record->object(QStringLiteral("selfExam"))) {
            dependants.append(selfExam);
        }
        for (ManagedObject* image : record->objects(QStringLiteral("microImages"))) {
            // Only dermoscopic images of a checkup are marked; other micro images are left as they
            // are.
            if (image->integerValue(QStringLiteral("imageType"), 0) == Image::Dermoscopic) {
                dependants.append(image);
            }
        }
    }
    for (ManagedObject* dependant : dependants) {
        // Marks each dependant and descends, so a deleted patient marks its moles, their checkups,
        // and each checkup's diagnoses, self exam and dermoscopic images, for later passes to
        // delete.
        if (!dependant->boolValue(QStringLiteral("objectDeleted"))) {
            dependant->setValue(QStringLiteral("objectDeleted"), true);
        }
        propagateDeletion(dependant);
    }
}

} // namespace cutivo
