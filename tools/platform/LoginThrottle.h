#pragma once

#include <optional>

#include <QString>

#include "PlatformStore.h"

namespace cutivo::platform {

// How many failed sign-ins are tolerated within a window, per account (the e-mail sent, known
// or not) and per client address.
struct LoginLimits {
    int perAccount = 5;
    int perAddress = 20;
    qint64 windowMs = 15LL * 60 * 1000;
};

// Failed sign-ins, counted in the platform's database so that a restart does not reset them.
// Unknown e-mails count like known ones, so the answer never tells whether an account exists.
class LoginThrottle {
public:
    LoginThrottle(PlatformStore& store, LoginLimits limits = {});

    // Seconds until the next attempt may be made, when the account or the address is over
    // its limit.
    std::optional<qint64> blockedFor(const QString& email, const QString& address);
    void recordFailure(const QString& email, const QString& address);
    // A successful sign-in clears the account's failures (not the address's).
    void recordSuccess(const QString& email);

    const LoginLimits& limits() const { return limits_; }

private:
    static QString accountSubject(const QString& email);
    static QString addressSubject(const QString& address);

    PlatformStore& store_;
    LoginLimits limits_;
};

} // namespace cutivo::platform
