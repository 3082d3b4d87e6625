/*
 * Defines the self-exam's to-one accessor to its checkup.
 */
#include "model/entities/SelfExam.h"

#include "model/entities/Checkup.h"

namespace cutivo {

CUTIVO_TO_ONE_IMPL(SelfExam, Checkup, checkup, setCheckup)

} // namespace cutivo
