/*
 * Counts failed sign-ins per normalized e-mail and per client address in the store, over a sliding
 * window, and blocks once either count reaches its limit. blockedFor reads the counts that
 * recordFailure writes and recordSuccess clears.
 */
#include "LoginThrottle.h"

namespace cutivo::platform {

LoginThrottle::LoginThrottle(PlatformStore& store, LoginLimits limits)
    : store_(store)
    , limits_(limits) {}

QString LoginThrottle::accountSubject(const QString& email) {
    return QStringLiteral("account:") + email.trimmed().toLower();
}

QString LoginThrottle::addressSubject(const QString& address) {
    return QStringLiteral("address:") + address;
}

std::optional<qint64> LoginThrottle::blockedFor(const QString& email, const QString& address) {
    const qint64 since = PlatformStore::nowMs() - limits_.windowMs;
    // Reaching the limit blocks: with perAccount 5, the fifth failure within the window blocks the
    // sixth attempt.
    const bool blocked =
        store_.loginFailuresSince(accountSubject(email), since) >= limits_.perAccount ||
        store_.loginFailuresSince(addressSubject(address), since) >= limits_.perAddress;
    if (!blocked) {
        return std::nullopt;
    }
    // The window slides; telling the whole window is simple and never too short.
    return limits_.windowMs / 1000;
}

void LoginThrottle::recordFailure(const QString& email, const QString& address) {
    const qint64 now = PlatformStore::nowMs();
    // Expired rows are pruned on each failure so they do not accumulate; blockedFor's since bound
    // ignores them either way.
    store_.removeLoginFailuresBefore(now - limits_.windowMs);
    store_.addLoginFailure(accountSubject(email), now);
    store_.addLoginFailure(addressSubject(address), now);
}

void LoginThrottle::recordSuccess(const QString& email) {
    store_.clearLoginFailures(accountSubject(email));
}

} // namespace cutivo::platform
