#pragma once

#include <optional>

#include <QString>

#include "PlatformStore.h"

namespace cutivo::platform {

struct Session {
    qint64 doctorSsid = -1;
    // The token itself only right after open(); afterwards only its hash is known.
    QString csrfToken;
    QString csrfHash;

    // Whether the "X-CSRFToken" header value is this session's token (constant time).
    bool csrfMatches(const QString& header) const;
};

// How long a session lasts: it ends after idleMs without a request, and createdMs after it
// began whatever happens.
struct SessionLifetime {
    qint64 idleMs = 12LL * 60 * 60 * 1000;
    qint64 absoluteMs = 7LL * 24 * 60 * 60 * 1000;
};

// Signed-in sessions, kept in the platform's database so that they survive a restart: a
// session id (cookie "sessionid") and its CSRF token (cookie "csrftoken", echoed by the client
// in "X-CSRFToken"). Both are stored only as SHA-256 hashes, so a copy of the database signs
// nobody in.
class SessionRegistry {
public:
    SessionRegistry(PlatformStore& store, SessionLifetime lifetime = {});

    // Returns the new session id; the session's token is in *session.
    QString open(qint64 doctorSsid, Session* session);
    // The live session of the id; an expired one is removed and not found.
    std::optional<Session> find(const QString& sessionId);
    void close(const QString& sessionId);
    void closeAll();
    // Every session stays signed in but needs a fresh login for a valid token.
    void invalidateCsrfTokens();

    // Random bytes from OpenSSL, hex-encoded.
    static QString newToken(int bytes = 32);
    // SHA-256 of the text, hex-encoded.
    static QString hashOf(const QString& token);

    static constexpr int kSessionsPerDoctor = 20;

private:
    PlatformStore& store_;
    SessionLifetime lifetime_;
};

} // namespace cutivo::platform
