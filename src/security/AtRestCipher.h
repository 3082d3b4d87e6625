#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

#include "security/DerivedKeyCache.h"
#include "security/EncryptedData.h"

namespace cutivo {

// Encrypts and decrypts the values of one store session in the password form of EncryptedData.
// The bytes are the format's own, readable by any decryptor of it; what changes is the cost:
// every value this session writes carries the same salt pair (drawn once per password) with a
// fresh initialisation vector, and keys are derived once per salt and then taken from a cache.
// Safe to use from several threads.
class AtRestCipher {
public:
    explicit AtRestCipher(int keyCacheCapacity = DerivedKeyCache::kDefaultCapacity);

    std::optional<QByteArray> encrypt(const QByteArray& plain, const QString& password,
                                      int iterations = EncryptedData::kCurrentIterations);
    std::optional<QByteArray> decrypt(const QByteArray& encrypted, const QString& password,
                                      int iterations);

    const DerivedKeyCache& keys() const { return keys_; }

private:
    std::optional<EncryptedData::Keys> keysFor(const QString& password,
                                               const EncryptedData::Salts& salts, int iterations);
    // This session's salt pair for the password (new ones when the password changed).
    std::optional<EncryptedData::Salts> sessionSalts(const QString& password);

    DerivedKeyCache keys_;
    std::mutex mutex_;
    QByteArray saltOwner_; // fingerprint of the password the session salts belong to
    std::optional<EncryptedData::Salts> salts_;
};

} // namespace cutivo
