#pragma once

#include <QString>

namespace cutivo::platform {

// Passwords are kept only as salted PBKDF2-HMAC-SHA256 hashes:
// "pbkdf2_sha256$ITERATIONS$SALT_HEX$HASH_HEX".
class PasswordHasher {
public:
    static QString hash(const QString& password);
    static bool verify(const QString& password, const QString& stored);
    // Whether a stored hash was made with fewer iterations than hashes are made with now.
    static bool needsUpgrade(const QString& stored);

    // The iteration count new hashes get: OWASP's 2023 figure for PBKDF2-HMAC-SHA256.
    static constexpr int kDefaultIterations = 600000;
    static int iterations();
    // Only for test runs (the platform's "--test-password-iterations"): fewer iterations
    // keep a test suite that signs in hundreds of times fast.
    static void setIterations(int iterations);

private:
    static QByteArray derive(const QString& password, const QByteArray& salt, int iterations);
};

} // namespace cutivo::platform
