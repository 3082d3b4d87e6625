#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace cutivo {

// The version-3 encrypted-value format every encrypted attribute of the store uses:
//
//   offset 0   1 byte   version 3
//   offset 1   1 byte   options: 1 = keys derived from a password, 0 = raw keys
//   offset 2   8 bytes  encryption-key salt   (password form only)
//   offset 10  8 bytes  HMAC-key salt         (password form only)
//   then      16 bytes  initialisation vector
//   then       n bytes  AES-256-CBC ciphertext with PKCS#7 padding (n >= 16, n % 16 == 0)
//   then      32 bytes  HMAC-SHA256 over every byte before it
//
// Password keys: PBKDF2-HMAC-SHA1 over the password's UTF-8 bytes, 32 bytes each, once
// per salt. Every failure is an empty optional; nothing here logs key material.
class EncryptedData {
public:
    static constexpr int kCurrentIterations = 1000;
    static constexpr int kLegacyIterations = 10000;

    static constexpr int kSaltSize = 8;
    static constexpr int kIvSize = 16;
    static constexpr int kKeySize = 32;
    static constexpr int kHmacSize = 32;
    // version + options + two salts + IV
    static constexpr int kPasswordHeaderSize = 2 + 2 * kSaltSize + kIvSize;
    // version + options + IV
    static constexpr int kKeyHeaderSize = 2 + kIvSize;

    // Salts and IV of one password-based value.
    struct Salts {
        QByteArray encryptionSalt;
        QByteArray hmacSalt;
        QByteArray iv;
    };

    struct Keys {
        QByteArray encryptionKey;
        QByteArray hmacKey;
    };

    // Password form with fresh random salts and IV.
    static std::optional<QByteArray> encrypt(const QByteArray& plain, const QString& password,
                                             int iterations = kCurrentIterations);
    // Password form with the given salts and IV (known-answer tests).
    static std::optional<QByteArray> encrypt(const QByteArray& plain, const QString& password,
                                             int iterations, const Salts& salts);
    // Checks length, version and the HMAC (in constant time) before decrypting.
    static std::optional<QByteArray> decrypt(const QByteArray& encrypted, const QString& password,
                                             int iterations);

    // Raw-key form (options byte 0) with the given IV.
    static std::optional<QByteArray> encryptWithKeys(const QByteArray& plain, const Keys& keys,
                                                     const QByteArray& iv);
    static std::optional<QByteArray> decryptWithKeys(const QByteArray& encrypted, const Keys& keys);

    // Password form with keys already derived from the salts (a key cache's keys): the same
    // bytes as encrypt() with that password and those salts.
    static std::optional<QByteArray> encryptWithDerivedKeys(const QByteArray& plain,
                                                            const Keys& keys, const Salts& salts);
    // The two salts of a password-form value whose shape is valid (none otherwise).
    static std::optional<Salts> saltsOf(const QByteArray& encrypted);
    // Decrypts a password-form value with keys derived from its salts.
    static std::optional<QByteArray> decryptWithDerivedKeys(const QByteArray& encrypted,
                                                            const Keys& keys);

    // PBKDF2-HMAC-SHA1, 32 bytes, over the password's UTF-8 bytes.
    static std::optional<QByteArray> deriveKey(const QString& password, const QByteArray& salt,
                                               int iterations);
};

} // namespace cutivo
