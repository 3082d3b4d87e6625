// The patient archive: moles, checkups, pictures, diagnoses and self exams of a patient.
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "core/ServerDates.h"
#include "log/Log.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Mole.h"
#include "model/entities/PNGImageData.h"
#include "model/entities/Patient.h"
#include "model/entities/SelfExam.h"
#include "model/store/ManagedObjectRef.h"
#include "sync/PullSupport.h"
#include "sync/PullSync.h"
#include "sync/PulledRecords.h"

namespace cutivo {

namespace {

using Completion = PullSync::Completion;

// Posts the named notification on the default center; the name is converted from Latin-1.
void post(const char* name) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
}

// Logs the failing operation together with the error converted to text.
void logFailure(const char* operation, const QVariant& error) {
    LOG_ERROR("Error in {}: {}", operation, error.toString().toStdString());
}

// Links each pulled child whose raw parent key names a stored parent and marks it synced; a
// child whose parent is not stored is skipped. Gives the number linked.
qsizetype linkToParents(const PulledRecords& pulled, const char* parentKey,
                        const QString& parentEntity, const QString& relationship,
                        const char* missingLog) {
    // Counts every child whose parent is stored, including children that pull::accepts turns down
    // and so leaves unlinked and unsynced.
    qsizetype linked = 0;
    // The parents are looked up once for the whole batch from the raw parent keys and keyed by
    // platform id, so the loop below needs no store query per child.
    const QHash<qint64, ManagedObject*> parents =
        pull::storedParents(parentEntity, pulled.rawRecords, parentKey);
    for (qsizetype i = 0; i < pulled.size(); ++i) {
        ManagedObject* record = pulled.records.at(i);
        const QJsonObject& raw = pulled.rawRecords.at(i);
        // A raw record without the parent key maps to -1, which finds no parent, so that child is
        // skipped with the warning like one whose parent is not stored.
        ManagedObject* parent = parents.value(pull::rawId(raw, parentKey).value_or(-1));
        if (parent == nullptr) {
            LOG_WARNING("{}", missingLog);
            continue;
        }
        // Only a record that pull::accepts for this raw record gets the synced flag and the parent
        // link; a rejected one is still counted below.
        if (pull::accepts(record, raw)) {
            pull::markSynced(record, true);
            record->setObject(relationship, parent);
        }
        ++linked;
    }
    return linked;
}

// The diagnoses pull; `mayRepull` allows one full pull of the patient for a missing checkup.
void pullDiagnoses(Patient* patient, bool mayRepull, const Completion& completion);
void runMolesChain(Patient* patient, bool mayRepull, const Completion& completion);

// Step 4: diagnoses and both picture types together, self exams alongside.
void pullDependents(Patient* patient, bool mayRepull, const Completion& completion) {
    // The callback runs once every member has left, and it always reports success. Failures of the
    // diagnoses or picture pulls only reach their own completions, which the member lambda
    // ignores.
    auto join = pull::Join::open([completion] {
        post(notification::kFeedList);
        post(notification::kMoleboxRefresh);
        completion(true, QVariant());
    });
    // Each member lambda drops its result, so a failed diagnoses or picture pull still ends in
    // completion(true, nothing).
    const auto member = [join](bool, const QVariant&) { join->leave(); };
    join->enter();
    // The join is entered before each member starts, so a member that finishes at once cannot
    // bring the count to zero early.
    pullDiagnoses(patient, mayRepull, member);
    join->enter();
    PullSync::getFromServerImagesForPatient(patient, Image::Clinical, member);
    join->enter();
    PullSync::getFromServerImagesForPatient(patient, Image::Dermoscopic, member);
    // Self exams are not a member of the join: their result neither delays nor changes the
    // completion.
    PullSync::getFromServerSelfExamsForPatient(patient, [](bool, const QVariant&) {});
    // Balances the hold that open takes, once all three members have entered. The join can fire
    // only after this line and the three member leaves.
    join->leave();
}

void pullCheckups(Patient* patient, bool mayRepull, const Completion& completion) {
    // Step 2: checkups changed since the patient's checkup time. They are linked to moles that
    // step 1 has just stored.
    ServerRequest::getCheckupsForPatient(
        patient, PullSync::lastSyncDateForEntity(QStringLiteral("Checkup"), patient),
        withPulledRecords([patientRecord = ManagedObjectRef(patient), mayRepull, completion](
                              bool ok, const QVariant& content, const PulledRecords& pulled) {
            if (!ok) {
                logFailure("getFromServerCheckupsForPatient", content);
                completion(false, content);
                return;
            }
            auto* patient = patientRecord.as<Patient>();
            if (patient == nullptr) { // deleted, or the store closed, meanwhile
                completion(false, QStringLiteral("The patient is no longer stored"));
                return;
            }
            // The checkup time moves to the batch's high-water mark only when records came. An
            // empty answer leaves it, so the same window is asked again next time.
            if (pulled.size() > 0) {
                linkToParents(pulled, "mole_id", QStringLiteral("Mole"), QStringLiteral("mole"),
                              "moleSSID not in the list");
                LOG_INFO("fetched/updated {} checkup objects from server!", pulled.size());
                pull::setTime(patient, QStringLiteral("checkupLastSync"), pulled.highWater());
            }
            // Unlike the mole step, the store is saved even when nothing was pulled. The deletions
            // then act on the saved records.
            pull::save();
            PullSync::removeDeletedObjects(pulled.records);
            // Step 4 receives the same mayRepull flag, so a chain that was started by a re-pull
            // cannot start another.
            pullDependents(patient, mayRepull, completion);
        }));
}

// Step 1 of the archive chain. The chain is moles, then checkups, then the joined dependents, and
// each step starts only after the previous one succeeded.
void runMolesChain(Patient* patient, bool mayRepull, const Completion& completion) {
    ServerRequest::getMolesForPatient(
        patient, PullSync::lastSyncDateForEntity(QStringLiteral("Mole"), patient),
        withPulledRecords([patientRecord = ManagedObjectRef(patient), mayRepull, completion](
                              bool ok, const QVariant& content, const PulledRecords& pulled) {
            if (!ok) {
                logFailure("getFromServerMolesForPatient", content);
                completion(false, content);
                return;
            }
            auto* patient = patientRecord.as<Patient>();
            if (patient == nullptr) { // deleted, or the store closed, meanwhile
                completion(false, QStringLiteral("The patient is no longer stored"));
                return;
            }
            // Moles are linked to the stored patient whose id is in their raw patient_id. The mole
            // time and the save happen only for a non-empty batch.
            if (pulled.size() > 0) {
                linkToParents(pulled, "patient_id", QStringLiteral("Patient"),
                              QStringLiteral("patient"), "patientSSID not in the list");
                LOG_INFO("fetched/updated {} mole objects from server!", pulled.size());
                pull::setTime(patient, QStringLiteral("moleLastSync"), pulled.highWater());
                pull::save();
            }
            // Runs even for an empty batch, then continues to checkups whatever came back.
            PullSync::removeDeletedObjects(pulled.records);
            pullCheckups(patient, mayRepull, completion);
        }));
}

// The stored diagnoses with the platform ids an answer carried.
QList<ManagedObject*> storedDiagnoses(const QList<qint64>& ssids) {
    // Ids that the store does not hold, and the -1 given for a record without an ssid, are
    // dropped. The list can therefore be shorter than `ssids`.
    QList<ManagedObject*> diagnoses;
    for (qint64 ssid : ssids) {
        if (ManagedObject* diagnosis = pull::stored(QStringLiteral("Diagnosis"), ssid)) {
            diagnoses.append(diagnosis);
        }
    }
    return diagnoses;
}

// Resets the five archive times to the reference date, so the chain that follows asks for the
// patient's whole archive. The self-exam time is not reset.
void repullPatient(Patient* patient, const QList<qint64>& ssids, const Completion& completion) {
    for (const char* time : {"moleLastSync", "checkupLastSync", "clinicalImageLastSync",
                             "microImageLastSync", "diagnosisLastSync"}) {
        pull::setTime(patient, QString::fromLatin1(time), ServerDates::referenceDate());
    }
    pull::save();
    // mayRepull is false, so a checkup that is still missing cannot start another re-pull. The
    // chain's result is ignored, and the caller always gets success with the diagnoses looked up
    // again from the store.
    runMolesChain(patient, false, [ssids, completion](bool, const QVariant&) {
        completion(true, QVariant::fromValue(storedDiagnoses(ssids)));
    });
}

// Links the diagnoses; true when one's checkup is not stored.
bool linkDiagnoses(const PulledRecords& pulled) {
    // The checkup is looked up from the raw checkup_id before the type check. Cases are tried in
    // order: a deleted orphan, then a missing checkup, then a rejected record, then a normal link.
    bool missing = false;
    for (qsizetype i = 0; i < pulled.size(); ++i) {
        auto* diagnosis = dynamic_cast<Diagnosis*>(pulled.records.at(i));
        const QJsonObject& raw = pulled.rawRecords.at(i);
        auto* checkup = dynamic_cast<Checkup*>(
            pull::stored(QStringLiteral("Checkup"), pull::rawId(raw, "checkup_id")));
        if (diagnosis == nullptr) {
            continue;
        }
        if (checkup == nullptr && diagnosis->objectDeleted()) {
            // Deleted with its checkup: removed below, nothing to pull again.
            if (pull::accepts(diagnosis, raw)) {
                diagnosis->setSynced(1);
            }
            continue;
        }
        // A live diagnosis whose checkup is not stored stays unlinked and unsynced. The missing
        // flag returned here is what makes the caller pull the patient again.
        if (checkup == nullptr) {
            LOG_WARNING("in {}: the checkup does not exist for this diagnosis {}, so fetching from "
                        "the server",
                        "getFromServerDiagnosesForPatient", diagnosis->ssid());
            missing = true;
            continue;
        }
        // A rejected diagnosis gets no checkup, no synced flag and no referral link.
        if (!pull::accepts(diagnosis, raw)) {
            continue;
        }
        diagnosis->setCheckup(checkup);
        diagnosis->setSynced(1);
        // The referral link is set only when a diagnosis with the raw parent_diagnosis_id is
        // stored; otherwise referredBy is left as it was.
        if (auto* parent = dynamic_cast<Diagnosis*>(pull::stored(
                QStringLiteral("Diagnosis"), pull::rawId(raw, "parent_diagnosis_id")))) {
            diagnosis->setReferredBy(parent);
        }
    }
    return missing;
}

void handleDiagnoses(Patient* patient, bool mayRepull, const PulledRecords& pulled,
                     const Completion& completion) {
    // Links first, so deleted records are removed only after the synced flags are set. The time
    // then moves only when every checkup was found.
    const bool missing = linkDiagnoses(pulled);
    LOG_INFO("fetched/updated {} diagnosis objects from server!", pulled.size());
    PullSync::removeDeletedObjects(pulled.records);
    // With every checkup found, the diagnosis time moves to the high-water mark. The caller gets
    // the pulled records themselves.
    if (!missing) {
        pull::setTime(patient, QStringLiteral("diagnosisLastSync"), pulled.highWater());
        pull::save();
        completion(true, QVariant::fromValue(pulled.records));
        return;
    }
    // Saves the linked diagnoses before any re-pull resets the times.
    pull::save();
    if (!mayRepull) {
        // Already pulling again: keep the old time so that a later pull asks again.
        completion(true, QVariant::fromValue(pulled.records));
        return;
    }
    QList<qint64> ssids;
    for (ManagedObject* record : pulled.records) {
        // A record without an ssid contributes -1, which storedDiagnoses later drops.
        ssids.append(record->integerValue(QStringLiteral("ssid"), -1));
    }
    // The re-pull calls the completion itself, with the diagnoses looked up again after the full
    // chain has run.
    repullPatient(patient, ssids, completion);
}

void pullDiagnoses(Patient* patient, bool mayRepull, const Completion& completion) {
    ServerRequest::getDiagnosesForPatient(
        patient, PullSync::lastSyncDateForEntity(QStringLiteral("Diagnosis"), patient),
        withPulledRecords([patientRecord = ManagedObjectRef(patient), mayRepull, completion](
                              bool ok, const QVariant& content, const PulledRecords& pulled) {
            if (!ok) {
                logFailure("getFromServerDiagnosesForPatient", content);
                completion(false, content);
                return;
            }
            auto* patient = patientRecord.as<Patient>();
            if (patient == nullptr) { // deleted, or the store closed, meanwhile
                completion(false, QStringLiteral("The patient is no longer stored"));
                return;
            }
            // An empty batch reports an empty record list and leaves the time and the store
            // untouched.
            if (pulled.size() == 0) {
                completion(true, QVariant::fromValue(QList<ManagedObject*>{}));
                return;
            }
            handleDiagnoses(patient, mayRepull, pulled, completion);
        }));
}

// Starts the thumbnail and annotation downloads of a pulled picture.
void downloadPictures(Image* image, const QJsonObject& raw,
                      const std::shared_ptr<pull::Join>& thumbnails) {
    // With no image path, or for a deleted picture, nothing downloads and the join is not entered.
    // The annotation is then not fetched either.
    const QString path = pull::rawText(raw, "image");
    if (path.isEmpty() || image->objectDeleted()) {
        return;
    }
    // Only a picture without image data gets a placeholder made from the path, so a picture
    // already stored keeps its data until the thumbnail arrives.
    if (image->image() == nullptr) {
        JPGImageData::imageDataPlaceholderImage(image, path);
    }
    // Entered before the request, so handleImages' closing leave cannot post the notifications
    // while this thumbnail is still loading.
    thumbnails->enter();
    ServerRequest::downloadImageWithPath(
        path, ServerRequest::ImageVersion::Thumbnail, image,
        [thumbnails](bool, const QVariant&) { thumbnails->leave(); });
    const QString annotation = pull::rawText(raw, "annotation_image");
    if (annotation.isEmpty()) {
        return;
    }
    // A new annotation gets a placeholder, and an existing one only takes the new path.
    if (image->annotationImage() == nullptr) {
        PNGImageData::PNGPlaceholderImageDataForImage(image, annotation);
    } else {
        image->annotationImage()->setUrl(annotation);
    }
    // The annotation download is not in the join, so the notifications do not wait for it, and a
    // failure goes unlogged.
    ServerRequest::downloadImageWithPath(annotation, ServerRequest::ImageVersion::Annotation, image,
                                         [](bool ok, const QVariant&) {
                                             if (ok) {
                                                 LOG_INFO("Downloaded annotation");
                                             }
                                         });
}

// The thumbnail join posts the feed and image-collection notifications after the closing leave
// below and every thumbnail download have finished.
void handleImages(Patient* patient, int imageType, const PulledRecords& pulled,
                  const Completion& completion) {
    auto thumbnails = pull::Join::open([] {
        post(notification::kFeedList);
        post(notification::kImageCollection);
    });
    // Checkups are found in one pass over the raw checkup_id values; a picture whose checkup is
    // not stored keeps its current checkup.
    const QHash<qint64, ManagedObject*> checkups =
        pull::storedParents(QStringLiteral("Checkup"), pulled.rawRecords, "checkup_id");
    for (qsizetype i = 0; i < pulled.size(); ++i) {
        auto* image = dynamic_cast<Image*>(pulled.records.at(i));
        const QJsonObject& raw = pulled.rawRecords.at(i);
        // A record of another type, or one that pull::accepts turns down, gets no link, no
        // download and no synced flag.
        if (image == nullptr || !pull::accepts(image, raw)) {
            continue;
        }
        if (auto* checkup = dynamic_cast<Checkup*>(
                checkups.value(pull::rawId(raw, "checkup_id").value_or(-1)))) {
            image->setCheckup(checkup);
        }
        downloadPictures(image, raw, thumbnails);
        image->setImageType(imageType);
        pull::noteChanges();
        pull::markSynced(image, true);
    }
    LOG_INFO("fetched/updated {} {} image objects from server!", pulled.size(),
             imageType == Image::Clinical ? "clinical" : "microscopic");
    // Completion is reported before the time moves, the store saves and the deletions run. Code
    // that continues from it sees the old time.
    completion(true, QVariant::fromValue(pulled.records));
    // The time that moves depends on the type: Clinical moves clinicalImageLastSync, and any other
    // value moves microImageLastSync.
    pull::setTime(patient,
                  imageType == Image::Clinical ? QStringLiteral("clinicalImageLastSync")
                                               : QStringLiteral("microImageLastSync"),
                  pulled.highWater());
    pull::save();
    PullSync::removeDeletedObjects(pulled.records);
    // Releases the join's opening hold. When no thumbnail started, the notifications post right
    // here.
    thumbnails->leave();
}

// Finds the stored patient, or pulls it first with `pullPatients`.
void withPatient(qint64 ssid, const std::function<void(const Completion&)>& pullPatients,
                 const std::function<void(Patient*)>& next, const Completion& completion) {
    // A patient already stored goes straight to `next`, and nothing is pulled.
    if (auto* patient = dynamic_cast<Patient*>(pull::stored(QStringLiteral("Patient"), ssid))) {
        next(patient);
        return;
    }
    LOG_INFO("Patient info does not exist at the moment. downloading ...");
    // The pull's own result is ignored. The store is searched again, and only a missing patient
    // ends in the error completion.
    pullPatients([ssid, next, completion](bool, const QVariant&) {
        if (auto* patient = dynamic_cast<Patient*>(pull::stored(QStringLiteral("Patient"), ssid))) {
            next(patient);
            return;
        }
        LOG_ERROR("My Error: no patient could be downloaded with ssid = {}", ssid);
        completion(false,
                   QStringLiteral("no patient could be downloaded with ssid = %1").arg(ssid));
    });
}

} // namespace

void PullSync::getFromServerMolesForPatient(Patient* patient, Completion completion) {
    // Allows one full re-pull of the patient when a diagnosis names a missing checkup.
    runMolesChain(patient, true, completion);
}

void PullSync::getFromServerMolesForPatientSsid(qint64 patientSsid, Completion completion) {
    withPatient(
        patientSsid,
        [patientSsid](const Completion& done) {
            // Pulls only this id, so no user time moves.
            getFromServerUsersWithRole(kPatientRole, {patientSsid}, done);
        },
        [completion](Patient* patient) { runMolesChain(patient, true, completion); }, completion);
}

void PullSync::getFromServerDiagnosesForPatientSsid(qint64 patientSsid, Completion completion) {
    // Pulls the patients changed since the doctor's time rather than only this id. A patient not
    // in that set ends in the error completion.
    withPatient(
        patientSsid, [](const Completion& done) { getFromServerUsersWithRole(kPatientRole, done); },
        [completion](Patient* patient) { pullDiagnoses(patient, true, completion); }, completion);
}

void PullSync::getFromServerDiagnosesForPatient(Patient* patient, Completion completion) {
    pullDiagnoses(patient, true, completion);
}

void PullSync::getFromServerImagesForPatient(Patient* patient, int imageType,
                                             Completion completion) {
    // Asks for the given type from that type's own last-pull time.
    ServerRequest::getImagesForPatient(
        patient, imageType, lastSyncDateForImageType(imageType, patient),
        withPulledRecords([patientRecord = ManagedObjectRef(patient), imageType, completion](
                              bool ok, const QVariant& content, const PulledRecords& pulled) {
            if (!ok) {
                logFailure("getFromServerImagesForPatient", content);
                completion(false, content);
                return;
            }
            auto* patient = patientRecord.as<Patient>();
            if (patient == nullptr) { // deleted, or the store closed, meanwhile
                completion(false, QStringLiteral("The patient is no longer stored"));
                return;
            }
            // An empty answer passes the raw content through, not a record list. The time and the
            // store stay untouched.
            if (pulled.size() == 0) {
                completion(true, content);
                return;
            }
            handleImages(patient, imageType, pulled, completion);
        }));
}

void PullSync::getFromServerSelfExamsForPatient(Patient* patient, Completion completion) {
    ServerRequest::getSelfExamsForPatient(
        patient, lastSyncDateForEntity(QStringLiteral("SelfExam"), patient),
        withPulledRecords([patientRecord = ManagedObjectRef(patient), completion](
                              bool ok, const QVariant& content, const PulledRecords& pulled) {
            if (!ok) {
                logFailure("getFromServerSelfExamsForPatient", content);
                completion(false, content);
                return;
            }
            auto* patient = patientRecord.as<Patient>();
            if (patient == nullptr) { // deleted, or the store closed, meanwhile
                completion(false, QStringLiteral("The patient is no longer stored"));
                return;
            }
            // A self exam is linked and marked synced only when its checkup is stored and
            // pull::accepts it. Otherwise it stays unsynced.
            for (qsizetype i = 0; i < pulled.size(); ++i) {
                auto* selfExam = dynamic_cast<SelfExam*>(pulled.records.at(i));
                auto* checkup = dynamic_cast<Checkup*>(pull::stored(
                    QStringLiteral("Checkup"), pull::rawId(pulled.rawRecords.at(i), "checkup_id")));
                if (selfExam != nullptr && checkup != nullptr &&
                    pull::accepts(selfExam, pulled.rawRecords.at(i))) {
                    selfExam->setSynced(1);
                    checkup->setSelfExam(selfExam);
                }
            }
            // The self-exam time moves only for a non-empty batch. The save and the deletions run
            // either way.
            if (pulled.size() > 0) {
                LOG_INFO("fetched/updated {} selfExam objects from server!", pulled.size());
                pull::setTime(patient, QStringLiteral("selfExamLastSync"), pulled.highWater());
            }
            pull::save();
            PullSync::removeDeletedObjects(pulled.records);
            completion(true, content);
        }));
}

} // namespace cutivo
