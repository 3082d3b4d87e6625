#pragma once

#include <functional>

#include "model/entities/Patient.h"
#include "model/store/SaveFailure.h"

namespace cutivo {

class DataStorage;
class Doctor;
class ManagedObjectContext;

// What the profile editor does to the store: saves a new or edited patient and starts its
// upload, or marks a patient deleted for the next upload pass.
class PatientProfileWriter {
public:
    // The uploads that follow a save; by default the platform upload of the one record now
    // and a phone-sync pass.
    struct Uploads {
        std::function<void(Patient*)> uploadNow;
        std::function<void()> syncPhone;
    };

    PatientProfileWriter(ManagedObjectContext& context, DataStorage& preferences,
                         Uploads uploads = defaultUploads());

    // Writes the profile into the patient, or into a new patient owned by the doctor when none
    // is given; saves, asks the patient list to reload and starts the uploads. A new patient's
    // upload asks the platform to invite the patient when `invitePatient` is set. Returns the
    // patient written. When the save fails (`failure` says why) nothing is uploaded: the edits
    // stay pending in the store's context and nothing partial reaches the platform.
    Patient* save(Patient* patient, const Patient::Profile& profile, Doctor* doctor,
                  bool invitePatient = false, SaveFailure* failure = nullptr);
    // Marks the patient deleted and due for upload and phone sync; saves.
    bool remove(Patient* patient);

    static Uploads defaultUploads();

private:
    Patient* newPatient(const QString& email, Doctor* doctor);
    bool saveStore();

    ManagedObjectContext& context_;
    DataStorage& preferences_;
    Uploads uploads_;
};

} // namespace cutivo
