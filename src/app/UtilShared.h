#pragma once

namespace cutivo {

class AppDelegateMac;
class ManagedObjectContext;
class Patient;
class User;
struct PatientInfo;

// The process-wide accessor of the application object and the helpers built on it.
class UtilShared {
public:
    static AppDelegateMac* appDelegate();

    // Stores a platform search result as a patient of the current doctor and saves; none when
    // there is no store.
    static Patient* addPatientToCoreDataFromSearching(const PatientInfo& info);
    // As above in the given context, granting `doctor` the result's permission type. A patient
    // already stored under the result's platform id is updated instead of duplicated.
    static Patient* addPatientToCoreDataFromSearching(const PatientInfo& info,
                                                      ManagedObjectContext& context, User* doctor);

private:
    friend class AppDelegateMac;
    static void setAppDelegate(AppDelegateMac* delegate);
};

} // namespace cutivo
