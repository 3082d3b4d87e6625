#include "core/KeychainCredentials.h"

#include <QCryptographicHash>

#include "log/Log.h"
#include "security/SecretStore.h"

namespace cutivo {
namespace {

QString service(const char* name) { return QString::fromLatin1(name); }

// Compares two secrets without leaking where they first differ.
bool sameSecret(const QString& a, const QString& b) {
    const QByteArray left = QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray right = QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha256);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < left.size(); ++i) {
        difference |= static_cast<unsigned char>(left[i] ^ right[i]);
    }
    return difference == 0;
}

} // namespace

QString KeychainCredentials::getUsernameFromKeychain() {
    const SecretStore::Accounts accounts = SecretStore::accounts(service(kUserService));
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

bool KeychainCredentials::storeLogin(const QString& email, const QString& password) {
    // One current login: entries of other accounts under "Cutivo User" are replaced.
    const SecretStore::Accounts current = SecretStore::accounts(service(kUserService));
    for (const QString& account : current.names) {
        if (account != email) {
            SecretStore::remove(service(kUserService), account);
        }
    }
    const bool user = SecretStore::store(service(kUserService), email, password);
    const bool offline = SecretStore::store(service(kOfflineService), email, password);
    if (!user || !offline) {
        LOG_ERROR("Could not store the login in the key store");
    }
    return user && offline;
}

bool KeychainCredentials::clearCurrentUserKeychainPassword() {
    const QString username = getUsernameFromKeychain();
    return username.isEmpty() || SecretStore::remove(service(kUserService), username);
}

bool KeychainCredentials::offlineAuthenticationUserName(const QString& username,
                                                        const QString& password) {
    const SecretStore::Accounts accounts = SecretStore::accounts(service(kOfflineService));
    for (const QString& account : accounts.names) {
        if (account != username) {
            continue;
        }
        const auto lookup = SecretStore::lookup(service(kOfflineService), account);
        if (lookup.status == SecretStore::Status::Found && sameSecret(lookup.secret, password)) {
            SecretStore::store(service(kUserService), username, password);
            return true;
        }
    }
    return false;
}

} // namespace cutivo
