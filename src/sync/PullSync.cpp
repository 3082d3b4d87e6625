// Users, referral connections, templates, deletions and the last-sync times.
#include "sync/PullSync.h"

#include "core/KeychainCredentials.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "core/ServerDates.h"
#include "log/Log.h"
#include "model/entities/Doctor.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"
#include "model/store/ManagedObjectRef.h"
#include "sync/PullSupport.h"
#include "sync/PulledRecords.h"

namespace cutivo {

namespace {

// The text that marks a refused session in an error message.
const QString kLogin = QStringLiteral("validation failed");

// A refused session: sign in again with the stored credentials and go on.
void reloginWhenValidationFailed(const QVariant& message) {
    // Any other error, and a missing stored username, return without signing in.
    if (!message.toString().contains(kLogin)) {
        return;
    }
    const QString username = KeychainCredentials::getUsernameFromKeychain();
    if (username.isEmpty()) {
        return;
    }
    // The login's result is only logged; the failed pull is not retried here.
    ServerRequest::authenticateUsingEmail(username, KeychainCredentials::getPasswordFromKeychain(),
                                          false, [](bool success, const QVariant&) {
                                              LOG_INFO("Login after a failed validation: {}",
                                                       success ? 1 : 0);
                                          });
}

void recordPermission(Patient* patient, const QJsonObject& raw, Doctor* doctor) {
    const auto permission = pull::rawId(raw, "permission");
    if (permission) {
        // The doctor is passed as both the user and the owner of the permission, with the id
        // narrowed to int. A missing or null permission leaves the patient's permissions
        // unchanged.
        patient->addOrUpdatePermissionWithUserOwner(doctor, static_cast<int>(*permission), doctor);
    }
}

void downloadProfilePicture(User* user, JPGImageData* picture) {
    // The records are held by ManagedObjectRef because the download ends later, when either record
    // may be gone.
    ServerRequest::downloadImageWithPath(
        picture->url(),
        [userRecord = ManagedObjectRef(user),
         pictureRecord = ManagedObjectRef(picture)](bool ok, const QVariant& image) {
            // Either record may be gone by now (deleted, or its context closed).
            ManagedObject* user = userRecord.get();
            ManagedObject* picture = pictureRecord.get();
            // On a failed download, or when either record is gone, nothing is written.
            if (!ok || user == nullptr || picture == nullptr) {
                LOG_ERROR("Couldn't download profile picture");
                return;
            }
            // The image and both synced flags are set together and saved at once.
            picture->setValue(QStringLiteral("data"), image.value<QImage>());
            picture->setValue(QStringLiteral("synced"), 1);
            user->setValue(QStringLiteral("synced"), 1);
            pull::save();
        });
}

void applyUser(User* user, const QJsonObject& raw, int role, Doctor* doctor) {
    // The permission is recorded before the accepts check, so a patient whose local changes are
    // kept still gets the pulled permission.
    if (role == PullSync::kPatientRole && doctor != nullptr) {
        if (auto* patient = dynamic_cast<Patient*>(user)) {
            recordPermission(patient, raw, doctor);
        }
    }
    if (!pull::accepts(user, raw)) {
        return;
    }
    // A missing picture record is created in the user's context, so there is always one to hold
    // the URL and the image.
    JPGImageData* picture = user->picture();
    if (picture == nullptr) {
        picture = user->context()->insert<JPGImageData>();
        user->setPicture(picture);
    }
    user->setValue(QStringLiteral("synced"), 1);
    // An absent or empty profile_picture keeps the stored URL, which is still downloaded below.
    const QString url = pull::rawText(raw, "profile_picture");
    if (!url.isEmpty()) {
        picture->setUrl(url);
    }
    // A user flagged objectDeleted, or one with no picture URL at all, gets no download.
    if (!user->objectDeleted() && !picture->url().isEmpty()) {
        downloadProfilePicture(user, picture);
    }
}

// For the doctor role, the doctor's doctorLastSync and selfLastSync both advance. For any other
// role, the doctor's patientLastSync and the current patient's selfLastSync advance. setTime
// ignores a null owner, so with no doctor the patient's time still advances.
void advanceUserTimes(int role, Doctor* doctor, const QDateTime& time) {
    if (role == PullSync::kDoctorRole) {
        pull::setTime(doctor, QStringLiteral("doctorLastSync"), time);
        pull::setTime(doctor, QStringLiteral("selfLastSync"), time);
        return;
    }
    if (doctor == nullptr) {
        LOG_ERROR("===== THERE IS NO DOCTOR SET, PATIENTLASTSYNC WILL NOT SET =======");
    }
    pull::setTime(doctor, QStringLiteral("patientLastSync"), time);
    pull::setTime(pull::currentPatient(), QStringLiteral("selfLastSync"), time);
}

void handleUsers(int role, bool listed, const QVariant& content, const PulledRecords& pulled,
                 const PullSync::Completion& completion) {
    Doctor* doctor = pull::currentDoctor();
    // records and rawRecords are walked by the same index, so record i pairs with raw record i;
    // records that aren't Users are skipped.
    for (qsizetype i = 0; i < pulled.size(); ++i) {
        if (auto* user = dynamic_cast<User*>(pulled.records.at(i))) {
            applyUser(user, pulled.rawRecords.at(i), role, doctor);
        }
    }
    // Times advance only on a full pull that returned records. A pull of chosen ids does not cover
    // every user changed since the old time, and an empty answer leaves the time unchanged.
    if (pulled.size() > 0 && !listed) {
        advanceUserTimes(role, doctor, pulled.highWater());
    }
    pull::save();
    LOG_INFO("fetched/updated {} patient objects from server!", pulled.size());
    // The completion runs after the save but before the deletion cleanup, so records flagged
    // objectDeleted are still in the store when it runs.
    completion(true, content);
    PullSync::removeDeletedObjects(pulled.records);
}

void pullUsers(int role, const std::optional<QList<qint64>>& ssids,
               const PullSync::Completion& completion) {
    Doctor* doctor = pull::currentDoctor();
    // The start time is doctorLastSync for the doctor role and patientLastSync for any other role.
    const QDateTime after =
        pull::timeOf(doctor, role == PullSync::kDoctorRole ? QStringLiteral("doctorLastSync")
                                                           : QStringLiteral("patientLastSync"));
    // Any given list, even an empty one, counts as listed.
    const bool listed = ssids.has_value();
    ServerRequest::getUsersWithRole(
        role, ssids, after,
        withPulledRecords([role, listed, completion](bool ok, const QVariant& content,
                                                     const PulledRecords& pulled) {
            if (!ok) {
                LOG_ERROR("Error in getFromServerUsersWithRole: {}",
                          content.toString().toStdString());
                reloginWhenValidationFailed(content);
                completion(false, content);
                return;
            }
            handleUsers(role, listed, content, pulled, completion);
        }));
}

} // namespace

void PullSync::getFromServerUsersWithRole(int role, Completion completion) {
    pullUsers(role, std::nullopt, completion);
}

void PullSync::getFromServerUsersWithRole(int role, const QList<qint64>& ssids,
                                          Completion completion) {
    pullUsers(role, ssids, completion);
}

void PullSync::removeDeletedObjects(const QList<ManagedObject*>& records) {
    ManagedObjectContext* store = pull::context();
    if (store == nullptr) {
        return;
    }
    bool moleDeleted = false;
    bool checkupDeleted = false;
    // Only records that are flagged objectDeleted and already synced are removed; null and already
    // deleted records are skipped.
    for (ManagedObject* record : records) {
        if (record == nullptr || record->isDeleted() ||
            !record->boolValue(QStringLiteral("objectDeleted")) ||
            record->integerValue(QStringLiteral("synced")) != 1) {
            continue;
        }
        moleDeleted = moleDeleted || record->entityName() == QLatin1String("Mole");
        checkupDeleted = checkupDeleted || record->entityName() == QLatin1String("Checkup");
        store->deleteObject(record);
    }
    // One save covers all deletions. The Mole and Checkup list notifications are each queued at
    // most once, and only after the save.
    pull::save();
    if (moleDeleted) {
        NotificationCenter::defaultCenter().enqueue(QString::fromLatin1(notification::kMoleList));
    }
    if (checkupDeleted) {
        NotificationCenter::defaultCenter().enqueue(
            QString::fromLatin1(notification::kCheckupList));
    }
}

QString PullSync::lastSyncAttributeForEntity(const QString& entity) {
    static const QHash<QString, QString> attributes{
        {QStringLiteral("Patient"), QStringLiteral("patientLastSync")},
        {QStringLiteral("Doctor"), QStringLiteral("doctorLastSync")},
        {QStringLiteral("Connection"), QStringLiteral("connectionLastSync")},
        {QStringLiteral("Mole"), QStringLiteral("moleLastSync")},
        {QStringLiteral("Checkup"), QStringLiteral("checkupLastSync")},
        {QStringLiteral("Diagnosis"), QStringLiteral("diagnosisLastSync")},
        {QStringLiteral("SelfExam"), QStringLiteral("selfExamLastSync")},
        {QStringLiteral("BodyPartImage"), QStringLiteral("bodyPartImageLastSync")},
        {QStringLiteral("Landmark"), QStringLiteral("moleMapLastSync")},
    };
    // An entity not in the table gives an empty attribute name.
    return attributes.value(entity);
}

QDateTime PullSync::lastSyncDateForEntity(const QString& entity, Patient* patient) {
    const QString attribute = lastSyncAttributeForEntity(entity);
    // Patient, Doctor and Connection times live on the current doctor. Every other entity's time
    // lives on the given patient, or on the current patient when none is given.
    const bool doctorOwned = entity == QLatin1String("Patient") ||
                             entity == QLatin1String("Doctor") ||
                             entity == QLatin1String("Connection");
    const ManagedObject* owner = doctorOwned
                                     ? static_cast<ManagedObject*>(pull::currentDoctor())
                                     : (patient != nullptr ? patient : pull::currentPatient());
    return pull::timeOf(owner, attribute);
}

QDateTime PullSync::lastSyncDateForImageType(int imageType, Patient* patient) {
    const ManagedObject* owner = patient != nullptr ? patient : pull::currentPatient();
    // Image type 1 reads clinicalImageLastSync; any other value reads microImageLastSync.
    return pull::timeOf(owner, imageType == 1 ? QStringLiteral("clinicalImageLastSync")
                                              : QStringLiteral("microImageLastSync"));
}

void PullSync::getFromServerDiagnosisTemplatesWithCompletion(Completion completion) {
    ServerRequest::getDiagnosisTemplatesWithCompletion(std::move(completion));
}

} // namespace cutivo
