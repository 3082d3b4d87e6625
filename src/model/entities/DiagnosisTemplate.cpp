/*
 * Defines the to-one link from a diagnosis template to its doctor.
 */
#include "model/entities/DiagnosisTemplate.h"

#include "model/entities/Doctor.h"

namespace cutivo {

CUTIVO_TO_ONE_IMPL(DiagnosisTemplate, Doctor, doctor, setDoctor)

} // namespace cutivo
