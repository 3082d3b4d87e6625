#pragma once

#include "model/entities/SyncEntity.h"

namespace cutivo {

class Doctor;

// A doctor's note template for one diagnosis option.
class DiagnosisTemplate : public SyncEntity {
public:
    static constexpr const char* kEntityName = "DiagnosisTemplate";

    CUTIVO_ATTR_TEXT(diagnosisTemplate, setDiagnosisTemplate)
    CUTIVO_ATTR_INT(option, setOption, 0)
    CUTIVO_ATTR_BOOL(isActive, setIsActive)
    CUTIVO_TO_ONE(Doctor, doctor, setDoctor)
};

} // namespace cutivo
