#include "SessionRegistry.h"

#include <openssl/rand.h>

#include <QByteArray>

namespace cutivo::platform {

QString SessionRegistry::newToken(int bytes) {
    QByteArray random(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(random.data()), bytes) != 1) {
        qFatal("no secure random source");
    }
    return QString::fromLatin1(random.toHex());
}

QString SessionRegistry::open(qint64 doctorSsid, Session* session) {
    const QString sessionId = newToken();
    *session = Session{doctorSsid, newToken()};
    std::lock_guard lock(mutex_);
    sessions_[sessionId] = *session;
    return sessionId;
}

std::optional<Session> SessionRegistry::find(const QString& sessionId) {
    std::lock_guard lock(mutex_);
    const auto it = sessions_.find(sessionId);
    if (it == sessions_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void SessionRegistry::close(const QString& sessionId) {
    std::lock_guard lock(mutex_);
    sessions_.erase(sessionId);
}

void SessionRegistry::closeAll() {
    std::lock_guard lock(mutex_);
    sessions_.clear();
}

void SessionRegistry::invalidateCsrfTokens() {
    std::lock_guard lock(mutex_);
    for (auto& [id, session] : sessions_) {
        session.csrfToken = newToken();
    }
}

} // namespace cutivo::platform
