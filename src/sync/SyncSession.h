#pragma once

namespace cutivo {

class Doctor;
class ManagedObjectContext;
class Patient;

// What the platform client and sync need from the application: the working context and who is
// signed in. The application object provides it.
class SyncSession {
public:
    virtual ~SyncSession() = default;
    virtual ManagedObjectContext* context() = 0;
    // The signed-in doctor found in the store, or none (without fetching it).
    virtual Doctor* currentDoctor() = 0;
    virtual void setCurrentDoctor(Doctor* doctor) = 0;
    virtual Patient* currentPatient() = 0;
};

} // namespace cutivo
