/*
 * Keeps the doctor's login in a secret store under two services: one holds only the current login,
 * the other every login that succeeded here. Storing writes to both services. An offline login
 * checks the credentials against the second service and, on a match, makes them the current login
 * again. Secrets are compared through fixed-length hashes.
 */
#include "core/KeychainCredentials.h"

#include <QCryptographicHash>

#include "log/Log.h"
#include "security/SecretStore.h"

namespace cutivo {
namespace {

QString service(const char* name) { return QString::fromLatin1(name); }

// Compares two secrets without leaking where they first differ.
bool sameSecret(const QString& a, const QString& b) {
    // Hashing first makes both sides 32 bytes long, so the loop runs the same length whatever the
    // lengths of the inputs.
    const QByteArray left = QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray right = QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha256);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < left.size(); ++i) {
        // Differences are ORed over every byte with no early exit; any mismatch leaves a nonzero
        // bit.
        difference |= static_cast<unsigned char>(left[i] ^ right[i]);
    }
    return difference == 0;
}

} // namespace

QString KeychainCredentials::getUsernameFromKeychain() {
    const SecretStore::Accounts accounts = SecretStore::accounts(service(kUserService));
    // A failed listing and an empty one both give an empty name.
    return accounts.ok && !accounts.names.isEmpty() ? accounts.names.first() : QString();
}

QString KeychainCredentials::getPasswordFromKeychain() {
    const QString username = getUsernameFromKeychain();
    if (username.isEmpty()) {
        return {};
    }
    const auto lookup = SecretStore::lookup(service(kUserService), username);
    return lookup.status == SecretStore::Status::Found ? lookup.secret : QString();
}

namespace {

// One current login: entries of other accounts under "Cutivo User" are replaced.
bool setCurrentLogin(const QString& email, const QString& password) {
    // Listing the accounts and then removing every other one leaves at most this email's entry
    // under the user service before the new secret is stored.
    const SecretStore::Accounts current = SecretStore::accounts(service(KeychainCredentials::kUserService));
    for (const QString& account : current.names) {
        if (account != email) {
            SecretStore::remove(service(KeychainCredentials::kUserService), account);
        }
    }
    return SecretStore::store(service(KeychainCredentials::kUserService), email, password);
}

} // namespace

bool KeychainCredentials::storeLogin(const QString& email, const QString& password) {
    const bool user = setCurrentLogin(email, password);
    // Both stores run before the check, so a failure of the first does not skip the second.
    const bool offline = SecretStore::store(service(kOfflineService), email, password);
    if (!user || !offline) {
        LOG_ERROR("Could not store the login in the key store");
    }
    return user && offline;
}

bool KeychainCredentials::clearCurrentUserKeychainPassword() {
    const QString username = getUsernameFromKeychain();
    // Having no stored username counts as success; only the user service entry is removed.
    return username.isEmpty() || SecretStore::remove(service(kUserService), username);
}

bool KeychainCredentials::offlineAuthenticationUserName(const QString& username,
                                                        const QString& password) {
    const SecretStore::Accounts accounts = SecretStore::accounts(service(kOfflineService));
    // Only an account equal to the given username is looked up; a missing or differently spelled
    // account ends in false.
    for (const QString& account : accounts.names) {
        if (account != username) {
            continue;
        }
        const auto lookup = SecretStore::lookup(service(kOfflineService), account);
        if (lookup.status == SecretStore::Status::Found && sameSecret(lookup.secret, password)) {
            setCurrentLogin(username, password);
            return true;
        }
    }
    return false;
}

} // namespace cutivo
