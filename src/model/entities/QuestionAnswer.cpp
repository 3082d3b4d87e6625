/*
 * Defines the answer's to-one accessor to the checkup it belongs to.
 */
#include "model/entities/QuestionAnswer.h"

#include "model/entities/Checkup.h"

namespace cutivo {

CUTIVO_TO_ONE_IMPL(QuestionAnswer, Checkup, checkup, setCheckup)

} // namespace cutivo
