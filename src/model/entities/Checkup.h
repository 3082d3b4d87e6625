#pragma once

#include "model/entities/SyncEntity.h"

namespace cutivo {

class Diagnosis;
class Image;
class ManagedObjectContext;
class Mole;
class QuestionAnswer;
class SelfExam;

// One examination of a mole.
class Checkup : public SyncEntity {
public:
    static constexpr const char* kEntityName = "Checkup";

    CUTIVO_ATTR_DATE(date, setDate)
    CUTIVO_ATTR_INT(diagnosisRequestStatus, setDiagnosisRequestStatus, 0)
    CUTIVO_ATTR_PICTURE(thumbnail, setThumbnail)
    CUTIVO_TO_ONE(Mole, mole, setMole)
    CUTIVO_TO_ONE(SelfExam, selfExam, setSelfExam)

    QList<Image*> microImages() const;
    void addMicroImage(Image* image);
    void removeMicroImage(Image* image);
    QList<Diagnosis*> diagnoses() const;
    QList<QuestionAnswer*> questionAnswers() const;

    static Checkup* checkupWithDate(const QDateTime& date, Mole* mole, ManagedObjectContext& context);

    // The latest made diagnosis (with a status, a pathology result, or made without a type).
    Diagnosis* lastDiagnosis() const;
    // The latest pending request that no doctor referred.
    Diagnosis* lastPendingDiagnosis() const;
};

} // namespace cutivo
