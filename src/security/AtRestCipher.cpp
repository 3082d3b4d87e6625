/*
 * Wraps EncryptedData's password format around two shared pieces of state. The first is one salt
 * pair reused while the password stays the same; it is held under mutex_ and tied to a SHA-256
 * fingerprint of the password. The second is the DerivedKeyCache, which derives each key once per
 * password, salt and iteration count. encrypt takes the session salts and a fresh IV, while
 * decrypt reads the salts out of the value, so it also opens values written with other salts. Key
 * copies are wiped through KeyPair when each call ends.
 */
#include "security/AtRestCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace cutivo {

namespace {

std::optional<QByteArray> randomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1) {
        return std::nullopt;
    }
    return bytes;
}

void cleanse(QByteArray& bytes) {
    if (!bytes.isEmpty()) {
        OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    }
}

// Both keys are wiped when the holder goes.
struct KeyPair {
    EncryptedData::Keys keys;
    ~KeyPair() {
        cleanse(keys.encryptionKey);
        cleanse(keys.hmacKey);
    }
};

// An empty result stands for a failed digest; sessionSalts then refuses rather than matching
// against it.
QByteArray fingerprintOf(const QString& password) {
    QByteArray bytes = password.toUtf8();
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int size = 0;
    const bool ok = EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()),
                               reinterpret_cast<unsigned char*>(digest.data()), &size, EVP_sha256(),
                               nullptr) == 1;
    cleanse(bytes);
    digest.truncate(ok ? static_cast<int>(size) : 0);
    return digest;
}

} // namespace

AtRestCipher::AtRestCipher(int keyCacheCapacity)
    : keys_(keyCacheCapacity) {}

std::optional<EncryptedData::Keys>
AtRestCipher::keysFor(const QString& password, const EncryptedData::Salts& salts, int iterations) {
    // Each key is a copy of its own from the cache; if only one of the two derivations succeeds,
    // that key is wiped before returning none.
    auto encryptionKey = keys_.key(password, salts.encryptionSalt, iterations);
    auto hmacKey = keys_.key(password, salts.hmacSalt, iterations);
    if (!encryptionKey || !hmacKey) {
        if (encryptionKey) {
            cleanse(*encryptionKey);
        }
        if (hmacKey) {
            cleanse(*hmacKey);
        }
        return std::nullopt;
    }
    return EncryptedData::Keys{std::move(*encryptionKey), std::move(*hmacKey)};
}

std::optional<EncryptedData::Salts> AtRestCipher::sessionSalts(const QString& password) {
    QByteArray owner = fingerprintOf(password);
    std::lock_guard lock(mutex_);
    // The sizes are compared first because CRYPTO_memcmp needs equal lengths; the comparison
    // itself takes constant time.
    if (salts_ && !owner.isEmpty() && owner.size() == saltOwner_.size() &&
        CRYPTO_memcmp(owner.constData(), saltOwner_.constData(),
                      static_cast<size_t>(owner.size())) == 0) {
        cleanse(owner);
        return salts_;
    }
    auto encryptionSalt = randomBytes(EncryptedData::kSaltSize);
    auto hmacSalt = randomBytes(EncryptedData::kSaltSize);
    if (!encryptionSalt || !hmacSalt || owner.isEmpty()) {
        cleanse(owner);
        return std::nullopt;
    }
    // The old fingerprint is wiped before it is replaced. The stored salts keep an empty IV, which
    // encrypt fills in for each value.
    cleanse(saltOwner_);
    saltOwner_ = owner;
    salts_ = EncryptedData::Salts{*encryptionSalt, *hmacSalt, {}};
    return salts_;
}

std::optional<QByteArray> AtRestCipher::encrypt(const QByteArray& plain, const QString& password,
                                                int iterations) {
    auto salts = sessionSalts(password);
    auto iv = randomBytes(EncryptedData::kIvSize);
    if (!salts || !iv) {
        return std::nullopt;
    }
    // The salts are shared across the session, so the IV is what differs between values encrypted
    // under the same keys.
    salts->iv = *iv; // a fresh vector for every value
    auto keys = keysFor(password, *salts, iterations);
    if (!keys) {
        return std::nullopt;
    }
    // KeyPair wipes both keys when the call returns, whether encryption succeeded or failed.
    const KeyPair pair{std::move(*keys)};
    return EncryptedData::encryptWithDerivedKeys(plain, pair.keys, *salts);
}

std::optional<QByteArray> AtRestCipher::decrypt(const QByteArray& encrypted,
                                                const QString& password, int iterations) {
    // saltsOf also checks the value's shape, so malformed bytes fail before any key derivation.
    const auto salts = EncryptedData::saltsOf(encrypted);
    if (!salts) {
        return std::nullopt;
    }
    auto keys = keysFor(password, *salts, iterations);
    if (!keys) {
        return std::nullopt;
    }
    const KeyPair pair{std::move(*keys)};
    return EncryptedData::decryptWithDerivedKeys(encrypted, pair.keys);
}

} // namespace cutivo
