#pragma once

#include <functional>

namespace cutivo {

class Patient;

// What the patient list hands to the screens it does not own. An absent hook leaves its action
// out with a log line.
struct PatientListActions {
    // "Add Patient": the profile editor for a new patient (the current patient is cleared).
    std::function<void()> addPatient;
    // The row's edit button: the profile editor for a stored patient.
    std::function<void(Patient*)> editPatient;
    // The row's download button: the export of the patient's images to a folder.
    std::function<void(Patient*)> exportImages;
};

} // namespace cutivo
