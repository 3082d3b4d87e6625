#pragma once

#include <QJsonObject>
#include <QString>

#include "DemoPictures.h"
#include "MediaStore.h"
#include "PlatformStore.h"

namespace cutivo::platform {

// The demo practice: a doctor, a referral colleague connected to them, note templates and a
// handful of patients with moles, checkups, clinical and dermoscopic images, diagnoses and
// total-body photographs of the back. The first patient's two back photographs form a
// matching test whose true mole positions are written to "demo-truth.json" in the data folder.
class DemoPractice {
public:
    DemoPractice(PlatformStore& store, const MediaStore& media, QString dataDir);

    // Seeds the practice once; on every start the doctor's password becomes the given one.
    bool ensure(const QString& email, const QString& password, QString* error);

    static constexpr int kPatientCount = 5;

private:
    qint64 addDoctor(const QString& email, const QString& password, QJsonObject fields);
    qint64 addPatient(qint64 doctor, int index);
    qint64 addRecord(const QString& kind, qint64 parent, qint64 patient, QJsonObject fields);
    void addTemplates(qint64 doctor);
    void addMoleHistory(qint64 patient, qint64 doctor, int patientIndex);
    void addDiagnosis(qint64 checkup, qint64 patient, qint64 doctor, int moleIndex, qint64 takenMs);
    void addBackPhotographs(qint64 patient, int patientIndex);
    QJsonObject backPhotograph(qint64 takenMs) const;
    void writeTruth(const DemoBackPair& pair, const QString& earlierPath,
                    const QString& laterPath) const;

    PlatformStore& store_;
    const MediaStore& media_;
    QString dataDir_;
    QString doctorName_;
};

} // namespace cutivo::platform
