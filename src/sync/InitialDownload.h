#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace cutivo {

class BodyPartImage;
class Image;
class ManagedObject;
class ManagedObjectContext;
class Mole;
class Patient;
class SyncSession;

// Fills an empty store from the platform in four phases: patients, each patient's data,
// full-size pictures, body-part photographs. The phases follow each other; inside a phase a few
// patients' pulls and a few pictures travel at once (each patient's own pull chain keeps its
// order). A download screen drives it and follows its signals.
class InitialDownload : public QObject {
    Q_OBJECT
public:
    enum class Phase { Idle, Patients, PatientData, Images, BodyPartImages, Finished };
    // Patients whose pulls run at once (phases 2 and 4), and full-size pictures in flight:
    // more than the network's connections to the platform, so that a connection never waits
    // while an answered picture is decoded and stored (decoding runs a few at a time on the
    // worker pool; the others wait as the bytes that arrived).
    static constexpr int kPatientsInFlight = 4;
    static constexpr int kPicturesInFlight = 16;
    // Makes a patient the application's selected patient (none clears it).
    using SelectPatient = std::function<void(Patient*)>;

    InitialDownload(SyncSession& session, SelectPatient selectPatient, QObject* parent = nullptr);

    // Starts the download; again after a failed patient list, nothing otherwise. A download
    // that an earlier run left unfinished continues: patients already complete are skipped.
    void start();

    // A download is unfinished in this store: the patient list was not stored yet, or some
    // patients' records or pictures are missing. The start-up then continues it.
    static bool isUnfinished(ManagedObjectContext& context);
    // Ends the download after the step in flight; `finished` is reported at once.
    void stop();

    Phase phase() const { return phase_; }
    static QString subtitleForPhase(Phase phase);
    QString detail() const { return detail_; }
    int progressMaximum() const { return progressMaximum_; }
    int progressValue() const { return progressValue_; }
    bool isStopAvailable() const { return stopAvailable_; }
    bool shouldStop() const { return shouldStop_; }
    bool isRunning() const { return running_; }
    const QList<Patient*>& patientList() const { return patientList_; }

signals:
    void phaseChanged(cutivo::InitialDownload::Phase phase, const QString& subtitle);
    void detailChanged(const QString& detail);
    void progressRangeChanged(int minimum, int maximum);
    void progressChanged(int value);
    void stopAvailableChanged(bool available);
    // A step failed and the download ends where it is (the stop button stays usable).
    void failed(const QString& message);
    // The main window may open: after the last phase, or at once when stopped.
    void finished(bool stopped);

private:
    void setPhase(Phase phase);
    void setDetail(const QString& format, int index, Patient* patient);
    void advanceProgress();
    void select(Patient* patient);
    void fail(const QString& message);
    void finish();
    // Phases, each a chain of steps started from the previous steps' completions.
    void pullPatients();
    void pullPatientData();
    void startPatientData(int index);
    void downloadPatientImages(int patientIndex);
    void pullBodyPartImages();
    void startBodyPartPull(int index);
    // Full-size pictures: a queue worked off with a few requests in flight.
    void queuePictures(Patient* patient, const QList<ManagedObject*>& pictures);
    void pumpPictures();
    void pictureDone(Patient* patient);
    // Runs `next` once every queued picture has been answered.
    void whenPicturesDone(std::function<void()> next);
    // Stopped, failed, or the store was closed under the download (its records are gone).
    bool halted() const { return shouldStop_ || failedNow_ || (hadContext_ && context_.isNull()); }
    // A patient still to download (all of them in a first download).
    bool isPending(Patient* patient) const;
    // The patient's records and pictures are all stored: it leaves the unfinished list.
    void completePatient(Patient* patient);

    SyncSession& session_;
    SelectPatient selectPatient_;
    Phase phase_ = Phase::Idle;
    QString detail_;
    int progressMaximum_ = 0;
    int progressValue_ = 0;
    bool stopAvailable_ = false;
    bool shouldStop_ = false;
    bool running_ = false;
    QList<Patient*> patientList_;
    // The context the patients above live in, watched from the start of a run.
    QPointer<ManagedObjectContext> context_;
    bool hadContext_ = false;
    // Platform ids of the patients an earlier run left unfinished; none: every patient.
    std::optional<QSet<qint64>> resumed_;
    // This run began the unfinished-download note (no earlier run had left one).
    bool markedNow_ = false;
    // Patients with a step that failed in this run: they stay unfinished.
    QSet<Patient*> failedPatients_;
    // A step failed and ended the download.
    bool failedNow_ = false;
    // Phases 2 and 4: the next patient to start and the pulls in flight.
    int nextPatient_ = 0;
    int pullsInFlight_ = 0;
    struct QueuedPicture {
        Patient* patient = nullptr;
        ManagedObject* picture = nullptr;
    };
    QList<QueuedPicture> pictureQueue_;
    int picturesInFlight_ = 0;
    QHash<Patient*, int> picturesLeft_;
    // Phase 4: patients whose photograph pull has ended (complete once their pictures are).
    QSet<Patient*> bodyPartsPulled_;
    // Called when the queue runs empty (the phase queues the next patient's pictures).
    std::function<void()> refill_;
    std::function<void()> drained_;
};

} // namespace cutivo
