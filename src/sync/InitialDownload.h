#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

namespace cutivo {

class BodyPartImage;
class Image;
class ManagedObject;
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

    // Starts the download; again after a failed patient list, nothing otherwise.
    void start();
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
    void downloadNextPicture(QList<ManagedObject*> pictures, int index, std::function<void()> done);
    void pullBodyPartImages(int patientIndex);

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
};

} // namespace cutivo
