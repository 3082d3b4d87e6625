#pragma once

#include <QString>

namespace cutivo::platform {

// Passwords are kept only as salted PBKDF2-HMAC-SHA256 hashes:
// "pbkdf2_sha256$ITERATIONS$SALT_HEX$HASH_HEX".
class PasswordHasher {
public:
    static QString hash(const QString& password);
    static bool verify(const QString& password, const QString& stored);

private:
    static QByteArray derive(const QString& password, const QByteArray& salt, int iterations);
};

} // namespace cutivo::platform
