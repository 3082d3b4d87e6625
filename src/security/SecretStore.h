#pragma once

#include <QString>
#include <QStringList>

namespace cutivo {

// Items of the user's Secret Service key store, named by service and account (one
// secret per pair). Never falls back to storing anything elsewhere; secrets never reach
// a log line.
class SecretStore {
public:
    enum class Status {
        Found,
        // The key store answered and holds no such item.
        Missing,
        // The key store could not be reached, or the item's collection is locked.
        Unavailable,
    };

    struct Lookup {
        Status status = Status::Unavailable;
        QString secret;
    };

    struct Accounts {
        bool ok = false;
        QStringList names;
    };

    static Lookup lookup(const QString& service, const QString& account);
    // Whether the key store answers and its default collection is unlocked.
    static bool isAvailable();
    // Creates or replaces the item; false when the key store refused or is unreachable.
    static bool store(const QString& service, const QString& account, const QString& secret);
    // True when no such item remains (removed now, or there was none).
    static bool remove(const QString& service, const QString& account);
    // The account names stored under a service (order as the key store gives them).
    static Accounts accounts(const QString& service);
};

} // namespace cutivo
