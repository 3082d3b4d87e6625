#pragma once

#include <QDateTime>

#include "model/entities/EntityAccessors.h"
#include "model/store/ManagedObject.h"

namespace cutivo {

class Checkup;

// An answer of the patient's questionnaire sent with a checkup.
class QuestionAnswer : public ManagedObject {
public:
    static constexpr const char* kEntityName = "QuestionAnswer";

    CUTIVO_ATTR_TEXT(questionText, setQuestionText)
    CUTIVO_ATTR_TEXT(answerText, setAnswerText)
    CUTIVO_ATTR_DATE(date, setDate)
    CUTIVO_ATTR_INT(ssid, setSsid, -1)
    CUTIVO_TO_ONE(Checkup, checkup, setCheckup)
};

} // namespace cutivo
