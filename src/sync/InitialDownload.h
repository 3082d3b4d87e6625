#pragma once

#include <QList>
#include <QObject>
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
// full-size pictures, body-part photographs. One platform request of its own at a time; a
// download screen drives it and follows its signals.
class InitialDownload : public QObject {
    Q_OBJECT
public:
    enum class Phase { Idle, Patients, PatientData, Images, BodyPartImages, Finished };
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
    // Phases, each a chain of steps started from the previous step's completion.
    void pullPatients();
    void pullPatientData(int index);
    void downloadPatientImages(int patientIndex);
    void downloadNextPicture(Patient* patient, QList<ManagedObject*> pictures, int index,
                             std::function<void()> done);
    void pullBodyPartImages(int patientIndex);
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
    // Platform ids of the patients an earlier run left unfinished; none: every patient.
    std::optional<QSet<qint64>> resumed_;
    // This run began the unfinished-download note (no earlier run had left one).
    bool markedNow_ = false;
    // Patients with a step that failed in this run: they stay unfinished.
    QSet<Patient*> failedPatients_;
};

} // namespace cutivo
