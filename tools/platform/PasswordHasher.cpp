/*
 * Hashes and verifies passwords with salted PBKDF2-HMAC-SHA256 through OpenSSL, storing scheme,
 * iteration count, salt and hash as one '$'-separated string. The iteration count for new hashes
 * is process-wide and atomic, so setIterations affects hash and needsUpgrade on every thread.
 * verify always uses the count stored in the hash itself.
 */
#include "PasswordHasher.h"

#include <algorithm>
#include <atomic>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QStringList>

namespace cutivo::platform {

namespace {
std::atomic<int> gIterations{PasswordHasher::kDefaultIterations};
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
const QString kScheme = QStringLiteral("pbkdf2_sha256");
} // namespace

int PasswordHasher::iterations() {
    return gIterations.load();
}

void PasswordHasher::setIterations(int iterations) {
    // Zero or negative counts become 1.
    gIterations.store(std::max(1, iterations));
}

bool PasswordHasher::needsUpgrade(const QString& stored) {
    const QStringList parts = stored.split('$');
    // A stored value that does not parse, uses another scheme or has a count below the current one
    // needs a new hash; a non-numeric count reads as 0.
    return parts.size() != 4 || parts[0] != kScheme || parts[1].toInt() < iterations();
}

QByteArray PasswordHasher::derive(const QString& password, const QByteArray& salt, int iterations) {
    const QByteArray utf8 = password.toUtf8();
    QByteArray out(kHashBytes, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     int(salt.size()), iterations, EVP_sha256(), kHashBytes,
                                     reinterpret_cast<unsigned char*>(out.data()));
    // Empty output is the failure signal for both hash and verify.
    return ok == 1 ? out : QByteArray();
}

QString PasswordHasher::hash(const QString& password) {
    QByteArray salt(kSaltBytes, '\0');
    // Without random salt bytes no hash is made, and empty text signals the failure.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1) {
        return {};
    }
    const int count = iterations();
    const QByteArray derived = derive(password, salt, count);
    if (derived.isEmpty()) {
        return {};
    }
    // For example, "pbkdf2_sha256$600000$", then 32 hex salt digits, a '$' and 64 hex hash digits.
    return QStringList{kScheme, QString::number(count), QString::fromLatin1(salt.toHex()),
                       QString::fromLatin1(derived.toHex())}
        .join('$');
}

bool PasswordHasher::verify(const QString& password, const QString& stored) {
    const QStringList parts = stored.split('$');
    if (parts.size() != 4 || parts[0] != kScheme) {
        return false;
    }
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations <= 0) {
        return false;
    }
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    const QByteArray derived =
        derive(password, QByteArray::fromHex(parts[2].toLatin1()), iterations);
    // The sizes are compared first because CRYPTO_memcmp compares a fixed length, and its timing
    // does not depend on where the bytes differ. A hash part that does not decode to 32 bytes
    // fails.
    return !derived.isEmpty() && derived.size() == expected.size() &&
           CRYPTO_memcmp(derived.constData(), expected.constData(), size_t(derived.size())) == 0;
}

} // namespace cutivo::platform
