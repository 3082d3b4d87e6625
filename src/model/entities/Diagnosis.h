#pragma once

#include <QStringList>

#include "model/entities/SyncEntity.h"

namespace cutivo {

class Checkup;
class DiagnosisAttachment;
class QuestionAnswer;

// A diagnosis made (or requested) on a checkup.
class Diagnosis : public SyncEntity {
public:
    static constexpr const char* kEntityName = "Diagnosis";
    enum StatusCode { Pending = -1, NoType = -2 };
    enum VisitType { TeleConsult = 0, Clinical = 1, Pathology = 2 };

    CUTIVO_ATTR_DATE(date, setDate)
    CUTIVO_ATTR_INT(statusId, setStatusId, NoType)
    CUTIVO_ATTR_INT(type, setType, 0)
    CUTIVO_ATTR_INT(interval, setInterval, -1)
    CUTIVO_ATTR_TEXT(notes, setNotes)
    CUTIVO_ATTR_BOOL(onsite, setOnsite)
    CUTIVO_ATTR_BOOL(isOfficeVisit, setIsOfficeVisit)
    CUTIVO_ATTR_TEXT(biopsyType, setBiopsyType)
    CUTIVO_ATTR_DATE(biopsyDate, setBiopsyDate)
    CUTIVO_ATTR_DATE(resultDate, setResultDate)
    CUTIVO_ATTR_INT(primaryDiagID, setPrimaryDiagID, 0)
    CUTIVO_ATTR_INT(secondaryDiagID, setSecondaryDiagID, 0)
    CUTIVO_ATTR_INT(tertiaryDiagID, setTertiaryDiagID, 0)
    CUTIVO_ATTR_TEXT(primaryDiagName, setPrimaryDiagName)
    CUTIVO_ATTR_TEXT(secondaryDiagName, setSecondaryDiagName)
    CUTIVO_ATTR_TEXT(tertiaryDiagName, setTertiaryDiagName)
    CUTIVO_ATTR_TEXT(doctor, setDoctor)
    CUTIVO_ATTR_INT(doctorSsid, setDoctorSsid, 0)
    CUTIVO_ATTR_INT(patientSsid, setPatientSsid, 0)
    CUTIVO_ATTR_INT(referredDoctorSsid, setReferredDoctorSsid, 0)
    CUTIVO_ATTR_TEXT(reportHash, setReportHash)
    CUTIVO_TO_ONE(Checkup, checkup, setCheckup)
    CUTIVO_TO_ONE(Diagnosis, referredBy, setReferredBy)

    // The English texts of the diagnosis types, indexed by type number.
    static const QStringList& typeTexts();

    // Follows `statusId` when it names a type.
    QString status() const;
    void setStatus(const QString& value) { setValue(QStringLiteral("status"), value); }

    QList<Diagnosis*> referredTos() const;
    QList<DiagnosisAttachment*> diagnosisAttachments() const;

    bool isDiagnosisPending() const { return statusId() == Pending; }
    bool isReferred() const { return isDiagnosisPending() && referredBy() != nullptr; }
    qint64 diagnosisType() const;
    QString shortStatus() const;
    // Months of a follow-up interval index; -1 for any other index.
    static int monthsInFollowupInterval(qint64 interval);
    int monthsInFollowupInterval() const { return monthsInFollowupInterval(interval()); }

    static Diagnosis* onlineDiagnosisWithCheckup(Checkup* checkup);

    // The questionnaire answers this diagnosis answers; sent with it, never stored.
    QList<QuestionAnswer*> questionAnswers;
};

} // namespace cutivo
