#pragma once

#include <QString>

namespace cutivo {

class ManagedObjectContext;
class User;

// What the link needs to know about the application: the working context and the doctor
// logged in. The application fills it at login and clears the doctor at logout.
struct LinkSession {
    ManagedObjectContext* context = nullptr;
    bool doctorLoggedIn = false;
    qint64 doctorSsid = -1;
    QString doctorEmail;

    bool isActive() const { return context != nullptr && doctorLoggedIn; }
    // The stored record of the logged-in doctor, or null.
    User* doctor() const;
};

} // namespace cutivo
