/*
 * Keeps the process-wide application object in a file-local pointer and turns platform search
 * results into stored patients. The one-argument add reads the context and the current doctor from
 * that object and delegates. The three-argument form looks the patient up by ssid, copies the
 * known attributes from the result's raw values, grants the permission and saves.
 */
#include "app/UtilShared.h"

#include "app/AppDelegateMac.h"
#include "app/PatientInfo.h"
#include "log/Log.h"
#include "model/CoreDataUtil.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "model/store/FetchRequest.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {
namespace {
// Set only through setAppDelegate, which the header opens only to AppDelegateMac as a friend; it
// is null until then.
AppDelegateMac* current = nullptr;

Patient* storedPatientWithSsid(ManagedObjectContext& context, qint64 ssid) {
    // Ids below 1, including the default -1 of a result that has none, never match, so such a
    // result always becomes a new patient.
    if (ssid < 1) {
        return nullptr;
    }
    FetchRequest request{QStringLiteral("Patient"), QStringLiteral("ssid = ?"), {ssid}};
    request.limit = 1;
    const QList<ManagedObject*> found = context.fetch(request);
    return found.isEmpty() ? nullptr : static_cast<Patient*>(found.first());
}

} // namespace

AppDelegateMac* UtilShared::appDelegate() {
    return current;
}

void UtilShared::setAppDelegate(AppDelegateMac* delegate) {
    current = delegate;
}

Patient* UtilShared::addPatientToCoreDataFromSearching(const PatientInfo& info) {
    ManagedObjectContext* context = current != nullptr ? current->managedObjectContext() : nullptr;
    if (context == nullptr) {
        LOG_ERROR("MyError: no store to add the searched patient to");
        return nullptr;
    }
    return addPatientToCoreDataFromSearching(info, *context, current->currentDoctor());
}

Patient* UtilShared::addPatientToCoreDataFromSearching(const PatientInfo& info,
                                                       ManagedObjectContext& context,
                                                       User* doctor) {
    Patient* patient = storedPatientWithSsid(context, info.ssid);
    if (patient == nullptr) {
        patient = Patient::patientWithEmail(QString(""), QString(""), context);
    }
    for (auto it = info.rawJSON.cbegin(); it != info.rawJSON.cend(); ++it) {
        // Keys with no matching attribute on the entity are skipped, so extra fields in the raw
        // values are ignored.
        if (patient->hasAttribute(it.key())) {
            patient->setValue(it.key(), it.value());
        }
    }
    patient->addOrUpdatePermissionWithUserOwner(doctor, static_cast<int>(info.permission), doctor);
    // Marked Synced because its values were just read from the platform.
    patient->setSynced(SyncEntity::Synced);
    if (!CoreDataUtil::saveContext(context)) {
        LOG_ERROR("MyError: the searched patient could not be saved");
    }
    LOG_INFO("Searched patient added to the store: {}", info.ssid);
    return patient;
}

} // namespace cutivo
