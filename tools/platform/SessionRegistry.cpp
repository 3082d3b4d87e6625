/*
 * Issues, finds and ends sign-in sessions in the store's session table, keeping only SHA-256
 * hashes of the session id and the CSRF token. open sweeps expired sessions, stores the new one
 * and trims the doctor's sessions to kSessionsPerDoctor. find rechecks both lifetimes on each
 * lookup and refreshes last-seen only after a short interval.
 */
#include "SessionRegistry.h"

#include <algorithm>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QCryptographicHash>

namespace cutivo::platform {

namespace {
// Writing the last-seen time on every request would cost a write per call; a minute's
// precision is plenty for a twelve-hour idle limit.
constexpr qint64 kTouchEveryMs = 60 * 1000;
} // namespace

bool Session::csrfMatches(const QString& header) const {
    // Hex hashes of equal length compared with CRYPTO_memcmp take the same time wherever they
    // differ; an empty header is refused outright.
    const QByteArray sent = SessionRegistry::hashOf(header).toLatin1();
    const QByteArray kept = csrfHash.toLatin1();
    return !header.isEmpty() && sent.size() == kept.size() &&
           CRYPTO_memcmp(sent.constData(), kept.constData(), size_t(sent.size())) == 0;
}

SessionRegistry::SessionRegistry(PlatformStore& store, SessionLifetime lifetime)
    : store_(store)
    , lifetime_(lifetime) {}

QString SessionRegistry::newToken(int bytes) {
    QByteArray random(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(random.data()), bytes) != 1) {
        // Aborts the process rather than hand out a predictable token.
        qFatal("no secure random source");
    }
    // Hex doubles the length: 32 bytes give 64 characters.
    return QString::fromLatin1(random.toHex());
}

QString SessionRegistry::hashOf(const QString& token) {
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString SessionRegistry::open(qint64 doctorSsid, Session* session) {
    const qint64 now = PlatformStore::nowMs();
    store_.removeExpiredSessions(now - lifetime_.idleMs, now - lifetime_.absoluteMs);
    const QString sessionId = newToken();
    const QString csrfToken = newToken();
    *session = Session{doctorSsid, csrfToken, hashOf(csrfToken)};
    // A failed write returns an empty id, which find treats as no session.
    if (!store_.addSession({hashOf(sessionId), doctorSsid, session->csrfHash, now, now})) {
        return {};
    }
    store_.trimSessions(doctorSsid, kSessionsPerDoctor);
    return sessionId;
}

std::optional<Session> SessionRegistry::find(const QString& sessionId) {
    if (sessionId.isEmpty()) {
        return std::nullopt;
    }
    const QString idHash = hashOf(sessionId);
    const std::optional<StoredSession> stored = store_.session(idHash);
    if (!stored) {
        return std::nullopt;
    }
    const qint64 now = PlatformStore::nowMs();
    if (now - stored->lastSeenMs > lifetime_.idleMs ||
        now - stored->createdMs > lifetime_.absoluteMs) {
        store_.removeSession(idHash);
        return std::nullopt;
    }
    // The refresh interval is the smaller of one minute and a tenth of the idle limit; with the
    // default twelve hours, a tenth is 72 minutes, so one minute applies.
    if (now - stored->lastSeenMs > std::min(kTouchEveryMs, lifetime_.idleMs / 10)) {
        store_.touchSession(idHash, now);
    }
    // Only the hash is stored, so a found session carries no CSRF token.
    return Session{stored->doctorSsid, QString(), stored->csrfHash};
}

void SessionRegistry::close(const QString& sessionId) {
    if (!sessionId.isEmpty()) {
        store_.removeSession(hashOf(sessionId));
    }
}

void SessionRegistry::closeAll() {
    store_.removeAllSessions();
}

void SessionRegistry::invalidateCsrfTokens() {
    store_.scrambleCsrfHashes();
}

} // namespace cutivo::platform
