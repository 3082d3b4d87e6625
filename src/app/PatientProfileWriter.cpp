/*
 * Writes the profile editor's changes to the patient store and starts the uploads that follow.
 * Both save and remove end in saveStore, which logs the context's error text when the save fails,
 * and both flag the patient list for reload through the preferences. The Uploads callbacks are
 * injected, so a caller can replace either the platform upload or the phone sync, or leave either
 * one out.
 */
#include "app/PatientProfileWriter.h"

#include "core/DataStorage.h"
#include "link/MacAppSync.h"
#include "log/Log.h"
#include "model/entities/Doctor.h"
#include "model/entities/Permission.h"
#include "model/store/ManagedObjectContext.h"
#include "sync/UploadPass.h"

namespace cutivo {

PatientProfileWriter::PatientProfileWriter(ManagedObjectContext& context, DataStorage& preferences,
                                           Uploads uploads)
    : context_(context)
    , preferences_(preferences)
    , uploads_(std::move(uploads)) {}

// save checks each callback before calling it, so an Uploads with either member left empty simply
// skips that step.
PatientProfileWriter::Uploads PatientProfileWriter::defaultUploads() {
    return {[](Patient* patient) { UploadPass::shared().syncEntity(patient); },
            [] { MacAppSync::syncEntities(); }};
}

Patient* PatientProfileWriter::save(Patient* patient, const Patient::Profile& profile,
                                    Doctor* doctor, bool invitePatient, SaveFailure* failure) {
    // Only a newly created patient takes the invite flag; an edited patient keeps the flag it
    // already had.
    if (patient == nullptr) {
        patient = newPatient(profile.email, doctor);
        patient->sendInviteEmail = invitePatient;
    }
    patient->updateWithFirstName(profile);
    const bool saved = saveStore();
    if (failure != nullptr) {
        *failure = saved ? SaveFailure::None : context_.lastSaveFailure();
    }
    // The patient is still returned on failure, so the editor keeps the same object; the list
    // reload and both uploads are skipped.
    if (!saved) {
        LOG_WARNING("Patient {} not saved; its upload waits for a successful save",
                    patient->objectId());
        return patient;
    }
    preferences_.setReloadPatientList(true);
    // Without the key the health number reads as absent: an upload now would blank it on the
    // platform. The record stays due for the pass after the key store is unlocked.
    if (uploads_.uploadNow && context_.canEncrypt()) {
        uploads_.uploadNow(patient);
    }
    if (uploads_.syncPhone) {
        uploads_.syncPhone();
    }
    return patient;
}

bool PatientProfileWriter::remove(Patient* patient) {
    if (patient == nullptr) {
        LOG_WARNING("Delete patient: no patient");
        return false;
    }
    // remove only marks the record: setting it Due, with an offline-sync value of zero, leaves the
    // deletion for the next upload and phone pass to carry. The list reload is requested whether
    // or not the save succeeds.
    patient->setObjectDeleted(true);
    patient->setSynced(SyncEntity::Due);
    patient->setOfflineSynced(0);
    const bool saved = saveStore();
    preferences_.setReloadPatientList(true);
    return saved;
}

Patient* PatientProfileWriter::newPatient(const QString& email, Doctor* doctor) {
    Patient* patient = Patient::patientWithEmail(email, QString(""), context_);
    if (doctor != nullptr) {
        patient->addOrUpdatePermissionWithUserOwner(doctor, Permission::Own, doctor);
    } else {
        LOG_WARNING("New patient without a signed-in doctor: no permission granted");
    }
    return patient;
}

bool PatientProfileWriter::saveStore() {
    QString error;
    if (!context_.save(&error)) {
        LOG_ERROR("Saving the patient failed: {}", error.toStdString());
        return false;
    }
    return true;
}

} // namespace cutivo
