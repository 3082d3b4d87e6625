/*
 * Declares the self-exam record with a status, a completion date and a checkup link. Each step
 * answer lives in an attribute named step plus its number; e.g. step(3) reads step3.
 */
#pragma once

#include "model/entities/SyncEntity.h"

namespace cutivo {

class Checkup;

// A patient's self-examination.
class SelfExam : public SyncEntity {
public:
    static constexpr const char* kEntityName = "SelfExam";

    CUTIVO_ATTR_TEXT(status, setStatus)
    CUTIVO_ATTR_DATE(completionDate, setCompletionDate)
    CUTIVO_TO_ONE(Checkup, checkup, setCheckup)

    // Steps 1 to 9; -1 when not answered.
    qint64 step(int number) const { return integerValue(QStringLiteral("step%1").arg(number), -1); }
    void setStep(int number, qint64 answer) { setValue(QStringLiteral("step%1").arg(number), answer); }
};

} // namespace cutivo
