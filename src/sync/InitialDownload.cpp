/*
 * Runs the first full download of a doctor's data as a chain of asynchronous steps driven from
 * completion callbacks. Phases 2 and 4 keep up to kPatientsInFlight patient pulls open, phase 3
 * feeds one patient's full-size pictures at a time into a shared queue, and phase 4 adds body-part
 * photographs to that same queue, which keeps up to kPicturesInFlight downloads open. A marker row
 * in the store's metadata table records progress ("*" until the patient list is stored, then the
 * ids of the incomplete patients), so a later start can skip patients already complete. Each
 * callback holds a QPointer and returns once halted() turns true, which means a stop, a failure or
 * a closed store ends the chain without further signals.
 */
#include "sync/InitialDownload.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <utility>

#include "log/Log.h"
#include "model/CoreDataFetches.h"
#include "model/CoreDataUtil.h"
#include "model/SaveBatch.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Checkup.h"
#include "model/entities/Doctor.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"
#include "model/store/StoreSchema.h"
#include "sync/FullSizePicture.h"
#include "sync/PullSync.h"
#include "sync/ServerRequest.h"
#include "sync/SyncSession.h"

namespace cutivo {

namespace {

constexpr int kAnyPermission = 2;

QString patientName(Patient* patient) {
    return patient != nullptr ? patient->name() : QString();
}

// The store remembers an unfinished download: "*" while the patient list is not stored, then
// the platform ids of the patients not yet complete. It is written with the records, so a
// crash or a full disk leaves it behind and the next start continues.
const QString kUnfinishedKey = QStringLiteral("unfinishedDownload");
// Marker value written before the patient list is stored.
const QString kWholeList = QStringLiteral("*");

QString metadataTable() {
    return StoreSchema::quoted(QString::fromLatin1(StoreSchema::kMetadataTable));
}

// A missing row and a NULL value both count as no unfinished download.
std::optional<QString> readMarker(ManagedObjectContext& context) {
    const auto value = context.store().database().scalar(
        QStringLiteral("SELECT value FROM %1 WHERE key = ?").arg(metadataTable()),
        {kUnfinishedKey});
    if (!value || value->isNull()) {
        return std::nullopt;
    }
    return value->toString();
}

// An empty optional deletes the row. The context is saved even when the statement fails, so
// records changed before the call are still committed.
void writeMarker(ManagedObjectContext& context, const std::optional<QString>& marker) {
    SqliteDatabase& db = context.store().database();
    const bool written =
        marker ? db.execute(QStringLiteral("INSERT OR REPLACE INTO %1 (key, value) VALUES (?, ?)")
                                .arg(metadataTable()),
                            {kUnfinishedKey, *marker})
               : db.execute(QStringLiteral("DELETE FROM %1 WHERE key = ?").arg(metadataTable()),
                            {kUnfinishedKey});
    if (!written) {
        LOG_ERROR("Could not note the download's progress: {}", db.lastError().toStdString());
    }
    CoreDataUtil::saveContext(context);
}

// The ids are sorted as text so the same set always gives the same marker; for example {12, 3}
// becomes "12,3", because "12" sorts before "3".
QString markerOf(const QSet<qint64>& ssids) {
    QStringList texts;
    for (qint64 ssid : ssids) {
        texts << QString::number(ssid);
    }
    texts.sort();
    return texts.join(QLatin1Char(','));
}

// An empty path tells pumpPictures that the picture has nothing to download.
QString fullSizePath(const ManagedObject* picture) {
    const ManagedObject* bytes = picture->object(QStringLiteral("image"));
    return bytes != nullptr ? bytes->value(QStringLiteral("url")).toString() : QString();
}

} // namespace

InitialDownload::InitialDownload(SyncSession& session, SelectPatient selectPatient, QObject* parent)
    : QObject(parent)
    , session_(session)
    , selectPatient_(std::move(selectPatient)) {}

// Idle and Finished have no subtitle and return an empty string.
QString InitialDownload::subtitleForPhase(Phase phase) {
    switch (phase) {
    case Phase::Patients:
        return QCoreApplication::translate("InitialDownload", "Downloading Patients...");
    case Phase::PatientData:
        return QCoreApplication::translate("InitialDownload", "Downloading Patient Data...");
    case Phase::Images:
        return QCoreApplication::translate("InitialDownload", "Downloading Patient Images...");
    case Phase::BodyPartImages:
        return QCoreApplication::translate("InitialDownload",
                                           "Downloading Patient Body Part Images...");
    case Phase::Idle:
    case Phase::Finished:
        break;
    }
    return {};
}

bool InitialDownload::isUnfinished(ManagedObjectContext& context) {
    return readMarker(context).has_value();
}

void InitialDownload::start() {
    // Nothing happens while a run is active or after stop(), and nothing happens once the download
    // has moved past the patient-list phase.
    if (running_ || shouldStop_ || (phase_ != Phase::Idle && phase_ != Phase::Patients)) {
        return;
    }
    running_ = true;
    // An absent resumed_ means every patient is pending; it stays absent for a new download and
    // for a "*" marker.
    resumed_.reset();
    context_ = session_.context();
    // halted() treats a null context_ as a closed store only if a context existed at the start.
    hadContext_ = context_ != nullptr;
    if (ManagedObjectContext* context = session_.context()) {
        const std::optional<QString> marker = readMarker(*context);
        // Only this run writes "*", so only this run may delete it again if the patient list
        // fails.
        markedNow_ = !marker;
        if (!marker) {
            writeMarker(*context, kWholeList);
        } else if (*marker != kWholeList) {
            QSet<qint64> pending;
            for (const QString& text : marker->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                pending.insert(text.toLongLong());
            }
            resumed_ = pending;
            LOG_INFO("Continuing an unfinished download: {} patients to complete", pending.size());
        }
    }
    pullPatients();
}

// In-flight callbacks return through halted(). Clearing the marker means the next start begins as
// a new download rather than resuming.
void InitialDownload::stop() {
    if (shouldStop_) {
        return;
    }
    shouldStop_ = true;
    running_ = false;
    // The doctor chose to go on with what has arrived; the ordinary pulls bring the rest.
    if (ManagedObjectContext* context = session_.context()) {
        writeMarker(*context, std::nullopt);
    }
    emit finished(true);
}

bool InitialDownload::isPending(Patient* patient) const {
    // Without a resumed set, every patient counts as pending.
    return !resumed_ || resumed_->contains(patient->ssid());
}

void InitialDownload::completePatient(Patient* patient) {
    ManagedObjectContext* context = session_.context();
    // Failed patients keep their id in the marker. Without a resumed set there is no list to
    // shrink.
    if (context == nullptr || failedPatients_.contains(patient) || !resumed_) {
        return;
    }
    // The patient's records and pictures are committed before the note says so.
    if (!CoreDataUtil::saveContext(*context)) {
        // A failed save keeps the patient in the marker and blocks any later attempt in this run.
        failedPatients_.insert(patient);
        return;
    }
    resumed_->remove(patient->ssid());
    // Removing the last id deletes the marker, so the store no longer counts as unfinished.
    writeMarker(*context,
                resumed_->isEmpty() ? std::nullopt : std::optional<QString>(markerOf(*resumed_)));
}

void InitialDownload::setPhase(Phase phase) {
    phase_ = phase;
    emit phaseChanged(phase, subtitleForPhase(phase));
}

void InitialDownload::setDetail(const QString& format, int index, Patient* patient) {
    // %1 is the zero-based index, %2 the list size, %3 the name; the first of five patients shows
    // "0/5 …".
    detail_ = format.arg(index).arg(patientList_.size()).arg(patientName(patient));
    emit detailChanged(detail_);
}

void InitialDownload::advanceProgress() {
    // Clamped at the maximum. Each patient advances three times, once in each of phases 2, 3 and
    // 4.
    progressValue_ = std::min(progressValue_ + 1, progressMaximum_);
    emit progressChanged(progressValue_);
}

void InitialDownload::select(Patient* patient) {
    if (selectPatient_) {
        selectPatient_(patient);
    }
}

void InitialDownload::fail(const QString& message) {
    running_ = false;
    // The marker is left as it is, so the next start resumes this download.
    failedNow_ = true;
    emit failed(message);
}

void InitialDownload::finish() {
    running_ = false;
    if (ManagedObjectContext* context = session_.context()) {
        // Flushes the picture saves that the picture callbacks requested from SaveBatch.
        SaveBatch::of(*context).flush();
        // The marker is deleted only if no patient failed and every resumed id has been completed.
        if (failedPatients_.isEmpty() && (!resumed_ || resumed_->isEmpty())) {
            writeMarker(*context, std::nullopt);
        }
    }
    select(nullptr);
    setPhase(Phase::Finished);
    emit finished(false);
}

void InitialDownload::pullPatients() {
    setPhase(Phase::Patients);
    QPointer<InitialDownload> self(this);
    PullSync::getFromServerUsersWithRole(
        PullSync::kPatientRole, [self](bool ok, const QVariant& content) {
            if (self == nullptr || self->shouldStop_) {
                return;
            }
            ManagedObjectContext* context = self->session_.context();
            if (!ok) {
                // Nothing of this download is stored yet: no download to continue.
                if (self->markedNow_ && context != nullptr) {
                    writeMarker(*context, std::nullopt);
                }
                self->fail(content.toString());
                return;
            }
            // The list is read from the store after the pull, filtered by the current doctor; the
            // callback's content is not used.
            self->patientList_ = context != nullptr
                                     ? CoreDataFetches::fetchPatientsFromCoreData(
                                           *context, self->session_.currentDoctor(), kAnyPermission)
                                     : QList<Patient*>{};
            // Three steps per patient; for example, 5 patients give a range of 0 to 15.
            self->progressMaximum_ = 3 * static_cast<int>(self->patientList_.size());
            self->progressValue_ = 0;
            emit self->progressRangeChanged(0, self->progressMaximum_);
            emit self->progressChanged(0);
            // A new or "*" download turns the whole list into the pending set. An empty list
            // deletes the marker at once.
            if (!self->resumed_ && context != nullptr) {
                // From here on each patient leaves the list once it is complete.
                QSet<qint64> all;
                for (Patient* patient : std::as_const(self->patientList_)) {
                    all.insert(patient->ssid());
                }
                self->resumed_ = all;
                writeMarker(*context,
                            all.isEmpty() ? std::nullopt : std::optional<QString>(markerOf(all)));
            }
            self->stopAvailable_ = true;
            emit self->stopAvailableChanged(true);
            self->setPhase(Phase::PatientData);
            self->nextPatient_ = 0;
            self->pullPatientData();
        });
}

void InitialDownload::pullPatientData() {
    if (halted()) {
        return;
    }
    // Called from each completion, so a new pull starts as soon as one ends, up to
    // kPatientsInFlight at a time.
    while (pullsInFlight_ < kPatientsInFlight && nextPatient_ < patientList_.size()) {
        startPatientData(nextPatient_++);
    }
    // Phase 3 begins only after every patient has been started and none remains in flight; an
    // empty list moves on immediately.
    if (pullsInFlight_ == 0 && nextPatient_ >= patientList_.size()) {
        select(nullptr);
        setPhase(Phase::Images);
        downloadPatientImages(0);
    }
}

void InitialDownload::startPatientData(int index) {
    Patient* patient = patientList_.at(index);
    // A patient already complete counts its step without a request.
    if (!isPending(patient)) {
        advanceProgress();
        return;
    }
    select(patient);
    setDetail(QStringLiteral("%1/%2 Patient Downloaded\nRetrieving info for %3"), index, patient);
    ++pullsInFlight_;
    QPointer<InitialDownload> self(this);
    PullSync::getFromServerMolesForPatient(patient, [self, patient](bool ok, const QVariant&) {
        if (self == nullptr || self->halted()) {
            return;
        }
        --self->pullsInFlight_;
        if (!ok) {
            // Unlike phase 4, a failed data pull keeps the download going; the patient stays
            // unfinished in the marker.
            self->failedPatients_.insert(patient);
        }
        LOG_INFO("DONE: patient {}", patient->objectId());
        self->advanceProgress();
        self->pullPatientData();
    });
}

void InitialDownload::downloadPatientImages(int patientIndex) {
    if (halted()) {
        return;
    }
    // Past the last patient, phase 4 waits until every queued picture has been answered.
    if (patientIndex >= patientList_.size()) {
        QPointer<InitialDownload> self(this);
        whenPicturesDone([self] {
            if (self != nullptr && !self->halted()) {
                self->setPhase(Phase::BodyPartImages);
                self->nextPatient_ = 0;
                self->pullBodyPartImages();
            }
        });
        return;
    }
    Patient* patient = patientList_.at(patientIndex);
    advanceProgress();
    if (!isPending(patient)) {
        // Skipped patients recurse directly, one nested call per skipped patient in a row.
        downloadPatientImages(patientIndex + 1);
        return;
    }
    select(patient);
    setDetail(QStringLiteral("%1/%2 Patient's Images Downloaded\nRetrieving info for %3"),
              patientIndex, patient);
    QList<ManagedObject*> pictures;
    for (Mole* mole : CoreDataFetches::fetchMolesFromCoreData(*session_.context(), patient)) {
        for (Image* image : mole->imagesWithAllTypes()) {
            pictures.append(image);
        }
    }
    // The next patient's pictures join the queue once this patient's have all left it, so
    // the requests in flight never run dry between patients.
    QPointer<InitialDownload> self(this);
    // The next patient is queued only when this patient's pictures have left the queue; a patient
    // with no pictures runs this immediately through queuePictures.
    refill_ = [self, patientIndex] {
        if (self != nullptr) {
            self->downloadPatientImages(patientIndex + 1);
        }
    };
    queuePictures(patient, pictures);
}

void InitialDownload::queuePictures(Patient* patient, const QList<ManagedObject*>& pictures) {
    for (ManagedObject* picture : pictures) {
        pictureQueue_.append({patient, picture});
        // picturesLeft_ counts the unanswered pictures of each patient, so pictureDone can tell
        // when that patient's last one is answered.
        ++picturesLeft_[patient];
    }
    pumpPictures();
}

void InitialDownload::pumpPictures() {
    while (!halted() && picturesInFlight_ < kPicturesInFlight && !pictureQueue_.isEmpty()) {
        const QueuedPicture next = pictureQueue_.takeFirst();
        ManagedObject* picture = next.picture;
        const QString path = fullSizePath(picture);
        // A picture already marked fullSizeImageSynced, or one without a path, counts as answered
        // without a request.
        if (picture->integerValue(QStringLiteral("fullSizeImageSynced")) == 1 || path.isEmpty()) {
            if (!path.isEmpty()) {
                LOG_INFO("Downloaded full size already");
            }
            pictureDone(next.patient);
            continue;
        }
        ++picturesInFlight_;
        QPointer<InitialDownload> self(this);
        Patient* patient = next.patient;
        ServerRequest::downloadImageWithPath(
            path, ServerRequest::ImageVersion::Full, picture,
            [self, patient, picture](bool ok, const QVariant& thumbnail) {
                if (self == nullptr || self->halted()) {
                    return;
                }
                --self->picturesInFlight_;
                if (ok) {
                    // Saving is batched through SaveBatch, which finish() flushes.
                    FullSizePicture::finishDownload(picture, thumbnail.value<QImage>());
                    SaveBatch::of(*picture->context()).request();
                } else {
                    self->failedPatients_.insert(patient); // tried again at the next start
                }
                self->pictureDone(patient);
                self->pumpPictures();
            });
    }
    // The queue-empty actions run only once nothing is left to start.
    if (halted() || !pictureQueue_.isEmpty()) {
        return;
    }
    if (refill_) {
        // refill_ is cleared before it runs, because the call sets a new refill_ for the next
        // patient and must not lose it or run the old one twice.
        std::exchange(refill_, {})();
        return;
    }
    // drained_ waits until every request in flight has answered, not just until the queue is
    // empty.
    if (picturesInFlight_ == 0 && drained_) {
        std::exchange(drained_, {})();
    }
}

void InitialDownload::pictureDone(Patient* patient) {
    auto left = picturesLeft_.find(patient);
    // At zero the patient's count is removed. Completion also needs the photograph pull to have
    // ended, so phase 3 pictures alone never complete a patient.
    if (left != picturesLeft_.end() && --left.value() <= 0) {
        picturesLeft_.erase(left);
        if (bodyPartsPulled_.contains(patient)) {
            completePatient(patient);
        }
    }
}

// Pumping at once fires `next` immediately if the queue is already empty and nothing is in flight.
void InitialDownload::whenPicturesDone(std::function<void()> next) {
    drained_ = std::move(next);
    pumpPictures();
}

void InitialDownload::pullBodyPartImages() {
    if (halted()) {
        return;
    }
    // Same window as phase 2; starting stops as soon as the download halts.
    while (pullsInFlight_ < kPatientsInFlight && nextPatient_ < patientList_.size()) {
        startBodyPartPull(nextPatient_++);
        if (halted()) {
            return;
        }
    }
    // finish() waits for the photographs queued by the last pulls.
    if (pullsInFlight_ == 0 && nextPatient_ >= patientList_.size()) {
        QPointer<InitialDownload> self(this);
        whenPicturesDone([self] {
            if (self != nullptr && !self->halted()) {
                self->finish();
            }
        });
    }
}

void InitialDownload::startBodyPartPull(int index) {
    Patient* patient = patientList_.at(index);
    // Progress moves when the pull starts, not when it answers.
    advanceProgress();
    if (!isPending(patient)) {
        return;
    }
    select(patient);
    setDetail(QStringLiteral("%1/%2 Patient Data Downloaded\nRetrieving info for %3"), index,
              patient);
    ++pullsInFlight_;
    QPointer<InitialDownload> self(this);
    PullSync::getFromServerBodyPartImagesForPatient(
        patient, [self, patient](bool ok, const QVariant&) {
            if (self == nullptr || self->halted()) {
                return;
            }
            --self->pullsInFlight_;
            if (!ok) {
                LOG_ERROR("getFromServerBodyPartImagesForPatient did not return success");
                // A failed photograph pull ends the whole download, and the marker remains.
                self->fail(
                    QStringLiteral("getFromServerBodyPartImagesForPatient did not return success"));
                return;
            }
            QList<ManagedObject*> photographs;
            for (BodyPartImage* photograph :
                 CoreDataFetches::fetchBodyPartImages(*self->session_.context(), patient)) {
                photographs.append(photograph);
            }
            // Marked before queueing because queuePictures can call pictureDone synchronously for
            // pictures that need no request, and that call checks this set.
            self->bodyPartsPulled_.insert(patient);
            // With no photographs the patient is complete now, since its phase 3 pictures were
            // already drained.
            if (photographs.isEmpty()) {
                self->completePatient(patient);
            } else {
                self->queuePictures(patient, photographs);
            }
            self->pullBodyPartImages();
        });
}

} // namespace cutivo
