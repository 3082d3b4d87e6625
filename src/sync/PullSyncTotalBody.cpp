// Body-part photographs and mole maps of a patient.
#include <QSet>

#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "log/Log.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Landmark.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectRef.h"
#include "sync/PullSupport.h"
#include "sync/PullSync.h"
#include "sync/PulledRecords.h"

namespace cutivo {

namespace {

using Completion = PullSync::Completion;

void post(const char* name) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
}

// Links one accepted photograph to the patient. When the raw record names an image path and the
// photograph is not deleted, it creates a placeholder picture only if none is stored, so an
// existing picture is kept, and starts a thumbnail download into the photograph. Each download
// enters the shared join before starting and leaves it in its completion whatever the result, so
// the join's closing save and notifications wait for every thumbnail.
void applyPhotograph(BodyPartImage* photograph, Patient* patient, const QJsonObject& raw,
                     const std::shared_ptr<pull::Join>& thumbnails) {
    photograph->setPatient(patient);
    const QString path = pull::rawText(raw, "image");
    if (!path.isEmpty() && !photograph->objectDeleted()) {
        if (photograph->image() == nullptr) {
            JPGImageData::imageDataPlaceholderBodyPartImage(photograph, path);
        }
        thumbnails->enter();
        ServerRequest::downloadImageWithPath(
            path, ServerRequest::ImageVersion::Thumbnail, photograph,
            [thumbnails](bool, const QVariant&) { thumbnails->leave(); });
    }
    pull::noteChanges();
    // synced is set to 1, the opposite of what request::refuse writes to leave an upload due.
    photograph->setSynced(1);
}

void handlePhotographs(Patient* patient, const PulledRecords& pulled) {
    // The closing action saves again and posts the feed and image-collection notifications once
    // the thumbnails are in; the leave at the end is this function's own part, given only after
    // the loop has started every download.
    auto thumbnails = pull::Join::open([] {
        pull::save();
        post(notification::kFeedList);
        post(notification::kImageCollection);
    });
    for (qsizetype i = 0; i < pulled.size(); ++i) {
        // records and rawRecords share positions, so index i pairs a converted record with its raw
        // JSON; records that are not photographs or are not accepted are skipped.
        auto* photograph = dynamic_cast<BodyPartImage*>(pulled.records.at(i));
        if (photograph != nullptr && pull::accepts(photograph, pulled.rawRecords.at(i))) {
            applyPhotograph(photograph, patient, pulled.rawRecords.at(i), thumbnails);
        }
    }
    // The sync time is advanced and saved right away, before any thumbnail has arrived.
    pull::setTime(patient, QStringLiteral("bodyPartImageLastSync"), pulled.highWater());
    pull::save();
    thumbnails->leave();
}

// Looks up each landmark's mole and photograph in the store by the platform ids of its raw record.
// A landmark with either parent unstored is skipped with a warning before accepts is asked, and
// stays unsynced, so no half-linked landmark is written.
void linkLandmarks(const PulledRecords& pulled) {
    for (qsizetype i = 0; i < pulled.size(); ++i) {
        auto* landmark = dynamic_cast<Landmark*>(pulled.records.at(i));
        const QJsonObject& raw = pulled.rawRecords.at(i);
        auto* mole =
            dynamic_cast<Mole*>(pull::stored(QStringLiteral("Mole"), pull::rawId(raw, "mole_id")));
        auto* photograph = dynamic_cast<BodyPartImage*>(
            pull::stored(QStringLiteral("BodyPartImage"), pull::rawId(raw, "bodypart_image_id")));
        if (landmark == nullptr || mole == nullptr || photograph == nullptr) {
            LOG_WARNING("The mole or body part object didn't exist in core data");
            continue;
        }
        if (pull::accepts(landmark, raw)) {
            landmark->setSynced(1);
            landmark->setMole(mole);
            landmark->setBodyPartImage(photograph);
        }
    }
}

// True as soon as one raw record names a mole id that is not stored; records without a mole id are
// ignored, and photographs are not checked.
bool missesMoles(const PulledRecords& pulled) {
    for (const QJsonObject& raw : pulled.rawRecords) {
        const auto mole = pull::rawId(raw, "mole_id");
        if (mole && pull::stored(QStringLiteral("Mole"), mole) == nullptr) {
            return true;
        }
    }
    return false;
}

} // namespace

void PullSync::getFromServerBodyPartImagesForPatient(Patient* patient, Completion completion) {
    // The mole-map pull always follows, so photographs are stored before landmarks look them up.
    // The callback resolves the patient again from its reference because the record may be gone by
    // the time the answer arrives.
    ServerRequest::getBodyPartImagesForPatient(
        patient, lastSyncDateForEntity(QStringLiteral("BodyPartImage"), patient),
        withPulledRecords([patientRecord = ManagedObjectRef(patient), completion](
                              bool ok, const QVariant& content, const PulledRecords& pulled) {
            if (!ok) {
                LOG_ERROR("Error in getFromServerBodyPartImagesForPatient: {}",
                          content.toString().toStdString());
                completion(false, content);
                return;
            }
            auto* patient = patientRecord.as<Patient>();
            if (patient == nullptr) { // deleted, or the store closed, meanwhile
                completion(false, QStringLiteral("The patient is no longer stored"));
                return;
            }
            if (pulled.size() > 0) {
                handlePhotographs(patient, pulled);
            }
            // Saving and removing deleted records happen even for an empty pull.
            pull::save();
            removeDeletedObjects(pulled.records);
            getFromServerMoleMapsForPatient(
                patient, [completion](bool, const QVariant& maps) { completion(true, maps); });
        }));
}

void PullSync::getFromServerMoleMapsForPatient(Patient* patient, Completion completion) {
    ServerRequest::getMoleMapsForPatient(
        patient, lastSyncDateForEntity(QStringLiteral("Landmark"), patient),
        withPulledRecords([patientRecord = ManagedObjectRef(patient), completion](
                              bool ok, const QVariant& content, const PulledRecords& pulled) {
            if (!ok) {
                LOG_ERROR("Error in getFromServerMoleMapsForPatient: {}",
                          content.toString().toStdString());
                completion(false, content);
                return;
            }
            auto* patient = patientRecord.as<Patient>();
            if (patient == nullptr) { // deleted, or the store closed, meanwhile
                completion(false, QStringLiteral("The patient is no longer stored"));
                return;
            }
            // An empty pull completes here without touching the mole-map sync time.
            if (pulled.size() == 0) {
                completion(true, content);
                return;
            }
            // Taken now so the time recorded is this pull's, even when linking waits for a mole
            // pull.
            const QDateTime arrivedAt = pulled.highWater();
            // The patient is resolved again inside link because the mole pull is asynchronous; if
            // the patient is gone, linking and completion still happen but the sync time is not
            // written.
            const auto link = [patientRecord, pulled, content, arrivedAt, completion] {
                linkLandmarks(pulled);
                if (auto* patient = patientRecord.as<Patient>()) {
                    pull::setTime(patient, QStringLiteral("moleMapLastSync"), arrivedAt);
                }
                pull::save();
                completion(true, content);
            };
            if (missesMoles(pulled)) {
                // Moles are pulled first so linkLandmarks can find them; link runs whatever that
                // pull reports.
                getFromServerMolesForPatient(patient, [link](bool, const QVariant&) { link(); });
            } else {
                link();
            }
        }));
}

} // namespace cutivo
