#pragma once

#include <optional>

#include "app/PatientInfo.h"

namespace cutivo {

class Patient;

// One element of a shown patient list: a store patient or a platform search result.
class PatientListEntry {
public:
    PatientListEntry() = default;
    explicit PatientListEntry(Patient* patient)
        : patient_(patient) {}
    explicit PatientListEntry(PatientInfo result)
        : result_(std::move(result)) {}

    bool isSearchResult() const { return result_.has_value(); }
    Patient* patient() const { return patient_; }
    const PatientInfo& result() const { return *result_; }
    // The platform id of the patient or the result (-1 when unknown).
    qint64 ssid() const;

private:
    Patient* patient_ = nullptr;
    std::optional<PatientInfo> result_;
};

} // namespace cutivo
