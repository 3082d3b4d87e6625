#pragma once

#include <QString>

namespace cutivo {

// The doctor's stored login: "Cutivo User" holds the current login (read by every silent
// re-login), "Cutivo Service" every login that succeeded on this computer (offline login).
class KeychainCredentials {
public:
    static constexpr const char* kUserService = "Cutivo User";
    static constexpr const char* kOfflineService = "Cutivo Service";

    // The account of the first "Cutivo User" entry; empty when there is none.
    static QString getUsernameFromKeychain();
    // The secret of "Cutivo User" for the stored username; empty when absent.
    static QString getPasswordFromKeychain();
    // Both entries, as after a successful platform login.
    static bool storeLogin(const QString& email, const QString& password);
    // Forgets the current login's password; offline logins stay possible.
    static bool clearCurrentUserKeychainPassword();
    // Whether the credentials match a login stored under "Cutivo Service"; a match becomes the
    // current login again.
    static bool offlineAuthenticationUserName(const QString& username, const QString& password);
};

} // namespace cutivo
