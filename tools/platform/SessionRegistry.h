#pragma once

#include <map>
#include <mutex>
#include <optional>

#include <QString>

namespace cutivo::platform {

struct Session {
    qint64 doctorSsid = -1;
    QString csrfToken;
};

// Signed-in sessions, kept in memory: a session id (cookie "sessionid") and its CSRF token
// (cookie "csrftoken", echoed by the client in "X-CSRFToken").
class SessionRegistry {
public:
    // Returns the new session id; the session's token is in *session.
    QString open(qint64 doctorSsid, Session* session);
    std::optional<Session> find(const QString& sessionId);
    void close(const QString& sessionId);
    void closeAll();
    // Every session stays signed in but needs a fresh login for a valid token.
    void invalidateCsrfTokens();

    // Random bytes from OpenSSL, hex-encoded.
    static QString newToken(int bytes = 32);

private:
    std::mutex mutex_;
    std::map<QString, Session> sessions_;
};

} // namespace cutivo::platform
