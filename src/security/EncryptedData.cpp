/*
 * Implements a versioned encrypt-then-MAC format: AES-256-CBC with PKCS#7 padding, then
 * HMAC-SHA256 over the header and ciphertext. The password form's header is version, options 1,
 * encryption salt, HMAC salt and IV, with each key derived by PBKDF2-HMAC-SHA1 from the password
 * and its own salt. The key form's header is version, options 0 and IV, for callers that already
 * hold keys. Encrypting paths build a header and pass it to sealWithHeader. Decrypting paths first
 * check the layout with hasValidShape, then openAfterHeader verifies the MAC before anything is
 * decrypted.
 */
#include "security/EncryptedData.h"

#include <climits>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace cutivo {

namespace {

// Worker threads (Qt's pooled ones are detached) may still be ending when the process exits,
// each freeing its own OpenSSL state as it ends; OpenSSL's cleanup at exit would free that state
// under them, a double free. The system takes the memory back at exit anyway. This runs before
// main, so before anything else in the process starts OpenSSL.
const bool kNoOpenSslCleanupAtExit = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

// These bytes are checked on reading, so a value with any other version or options byte is refused
// before any key work.
constexpr char kVersion = 3;
constexpr char kPasswordOptions = 1;
constexpr char kKeyOptions = 0;
constexpr int kBlockSize = 16;

// Overwrites key material before the buffer is released.
class KeyBuffer {
public:
    explicit KeyBuffer(QByteArray bytes)
        : bytes_(std::move(bytes)) {}
    KeyBuffer(const KeyBuffer&) = delete;
    KeyBuffer& operator=(const KeyBuffer&) = delete;
    ~KeyBuffer() {
        if (!bytes_.isEmpty())
            OPENSSL_cleanse(bytes_.data(), static_cast<size_t>(bytes_.size()));
    }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

const unsigned char* bytesOf(const QByteArray& array) {
    return reinterpret_cast<const unsigned char*>(array.constData());
}

unsigned char* bytesOf(QByteArray& array) {
    return reinterpret_cast<unsigned char*>(array.data());
}

std::optional<QByteArray> randomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(bytesOf(bytes), count) != 1)
        return std::nullopt;
    return bytes;
}

// Any result other than exactly kHmacSize bytes counts as failure.
std::optional<QByteArray> hmacSha256(const QByteArray& key, const char* data, qsizetype size) {
    QByteArray mac(EncryptedData::kHmacSize, Qt::Uninitialized);
    unsigned int macSize = 0;
    if (HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(data), static_cast<size_t>(size), bytesOf(mac),
             &macSize) == nullptr ||
        macSize != EncryptedData::kHmacSize)
        return std::nullopt;
    return mac;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// AES-256-CBC with PKCS#7 padding in either direction.
std::optional<QByteArray> aes256Cbc(bool encrypting, const QByteArray& key, const QByteArray& iv,
                                    const char* input, qsizetype size) {
    // The EVP calls take int lengths, and the output needs size + 16; the bound keeps both in
    // range, and larger input gives none.
    if (key.size() != EncryptedData::kKeySize || iv.size() != EncryptedData::kIvSize ||
        size > INT_MAX - kBlockSize)
        return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, bytesOf(key),
                                      bytesOf(iv), encrypting ? 1 : 0) != 1)
        return std::nullopt;
    // One extra block leaves room for PKCS#7 padding, which always adds 1 to 16 bytes: 32 bytes of
    // plain text become 48.
    QByteArray output(size + kBlockSize, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(context.get(), bytesOf(output), &written,
                         reinterpret_cast<const unsigned char*>(input),
                         static_cast<int>(size)) != 1 ||
        EVP_CipherFinal_ex(context.get(), bytesOf(output) + written, &finalWritten) != 1) {
        // Partial output is overwritten before it is dropped, so no half-decrypted bytes remain.
        OPENSSL_cleanse(output.data(), static_cast<size_t>(output.size()));
        return std::nullopt;
    }
    // Only the bytes written are kept; when decrypting, this strips the padding.
    output.truncate(written + finalWritten);
    return output;
}

// Appends ciphertext and HMAC to a finished header.
std::optional<QByteArray> sealWithHeader(QByteArray header, const QByteArray& plain,
                                         const QByteArray& encryptionKey, const QByteArray& hmacKey,
                                         const QByteArray& iv) {
    const auto ciphertext = aes256Cbc(true, encryptionKey, iv, plain.constData(), plain.size());
    if (!ciphertext)
        return std::nullopt;
    // The MAC covers the header as well, so a changed version, salt or IV fails the check.
    QByteArray message = std::move(header);
    message.append(*ciphertext);
    const auto mac = hmacSha256(hmacKey, message.constData(), message.size());
    if (!mac)
        return std::nullopt;
    message.append(*mac);
    return message;
}

// Checks the trailing HMAC in constant time, then decrypts the bytes between header and HMAC.
std::optional<QByteArray> openAfterHeader(const QByteArray& encrypted, int headerSize,
                                          const QByteArray& encryptionKey,
                                          const QByteArray& hmacKey) {
    // Every caller has passed hasValidShape, so signedSize is at least headerSize plus one block.
    const qsizetype signedSize = encrypted.size() - EncryptedData::kHmacSize;
    const auto expectedMac = hmacSha256(hmacKey, encrypted.constData(), signedSize);
    // The comparison takes constant time, and decryption runs only after the MAC has matched.
    if (!expectedMac || CRYPTO_memcmp(expectedMac->constData(), encrypted.constData() + signedSize,
                                      EncryptedData::kHmacSize) != 0)
        return std::nullopt;
    // Both header layouts end with the IV, so its last kIvSize bytes are the IV.
    const QByteArray iv =
        encrypted.mid(headerSize - EncryptedData::kIvSize, EncryptedData::kIvSize);
    return aes256Cbc(false, encryptionKey, iv, encrypted.constData() + headerSize,
                     signedSize - headerSize);
}

// Version byte, options byte, and a ciphertext that is a whole number of blocks (at least one).
bool hasValidShape(const QByteArray& encrypted, char options, int headerSize) {
    // If the value is shorter than the header and MAC, this size is negative and the check fails
    // before at(0) and at(1) are read. PKCS#7 always pads, so even empty plain text gives one full
    // block.
    const qsizetype ciphertextSize = encrypted.size() - headerSize - EncryptedData::kHmacSize;
    return ciphertextSize >= kBlockSize && ciphertextSize % kBlockSize == 0 &&
           encrypted.at(0) == kVersion && encrypted.at(1) == options;
}

bool hasValidSalts(const EncryptedData::Salts& salts) {
    return salts.encryptionSalt.size() == EncryptedData::kSaltSize &&
           salts.hmacSalt.size() == EncryptedData::kSaltSize &&
           salts.iv.size() == EncryptedData::kIvSize;
}

} // namespace

std::optional<QByteArray> EncryptedData::deriveKey(const QString& password, const QByteArray& salt,
                                                   int iterations) {
    // PBKDF2 needs at least one iteration; zero or negative counts give none.
    if (iterations < 1)
        return std::nullopt;
    KeyBuffer passwordBytes(password.toUtf8());
    QByteArray key(kKeySize, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(passwordBytes.bytes().constData(),
                          static_cast<int>(passwordBytes.bytes().size()), bytesOf(salt),
                          static_cast<int>(salt.size()), iterations, EVP_sha1(), kKeySize,
                          bytesOf(key)) != 1)
        return std::nullopt;
    return key;
}

std::optional<QByteArray> EncryptedData::encrypt(const QByteArray& plain, const QString& password,
                                                 int iterations) {
    // Each call draws fresh salts and a fresh IV, so equal plain texts encrypt differently, and
    // each call costs two key derivations.
    auto encryptionSalt = randomBytes(kSaltSize);
    auto hmacSalt = randomBytes(kSaltSize);
    auto iv = randomBytes(kIvSize);
    if (!encryptionSalt || !hmacSalt || !iv)
        return std::nullopt;
    return encrypt(plain, password, iterations, Salts{*encryptionSalt, *hmacSalt, *iv});
}

std::optional<QByteArray> EncryptedData::encrypt(const QByteArray& plain, const QString& password,
                                                 int iterations, const Salts& salts) {
    if (!hasValidSalts(salts))
        return std::nullopt;
    // Separate salts give separate encryption and MAC keys from the same password.
    const auto encryptionKey = deriveKey(password, salts.encryptionSalt, iterations);
    const auto hmacKey = deriveKey(password, salts.hmacSalt, iterations);
    if (!encryptionKey || !hmacKey)
        return std::nullopt;
    const KeyBuffer encryptionKeyBuffer(*encryptionKey);
    const KeyBuffer hmacKeyBuffer(*hmacKey);
    return encryptWithDerivedKeys(plain, Keys{encryptionKeyBuffer.bytes(), hmacKeyBuffer.bytes()},
                                  salts);
}

std::optional<QByteArray> EncryptedData::encryptWithDerivedKeys(const QByteArray& plain,
                                                                const Keys& keys,
                                                                const Salts& salts) {
    if (!hasValidSalts(salts) || keys.encryptionKey.size() != kKeySize ||
        keys.hmacKey.size() != kKeySize)
        return std::nullopt;
    QByteArray header;
    header.reserve(kPasswordHeaderSize);
    header.append(kVersion).append(kPasswordOptions);
    header.append(salts.encryptionSalt).append(salts.hmacSalt).append(salts.iv);
    return sealWithHeader(header, plain, keys.encryptionKey, keys.hmacKey, salts.iv);
}

std::optional<EncryptedData::Salts> EncryptedData::saltsOf(const QByteArray& encrypted) {
    if (!hasValidShape(encrypted, kPasswordOptions, kPasswordHeaderSize))
        return std::nullopt;
    // The offsets follow the order written in encryptWithDerivedKeys: the encryption salt at byte
    // 2, then the HMAC salt, then the IV.
    return Salts{encrypted.mid(2, kSaltSize), encrypted.mid(2 + kSaltSize, kSaltSize),
                 encrypted.mid(2 + 2 * kSaltSize, kIvSize)};
}

std::optional<QByteArray> EncryptedData::decryptWithDerivedKeys(const QByteArray& encrypted,
                                                                const Keys& keys) {
    if (keys.encryptionKey.size() != kKeySize || keys.hmacKey.size() != kKeySize ||
        !hasValidShape(encrypted, kPasswordOptions, kPasswordHeaderSize))
        return std::nullopt;
    return openAfterHeader(encrypted, kPasswordHeaderSize, keys.encryptionKey, keys.hmacKey);
}

std::optional<QByteArray> EncryptedData::decrypt(const QByteArray& encrypted,
                                                 const QString& password, int iterations) {
    if (!hasValidShape(encrypted, kPasswordOptions, kPasswordHeaderSize))
        return std::nullopt;
    // Both keys are derived before the MAC is checked, so a wrong password costs two derivations
    // before it fails at the MAC check.
    const auto encryptionKey = deriveKey(password, encrypted.mid(2, kSaltSize), iterations);
    const auto hmacKey = deriveKey(password, encrypted.mid(2 + kSaltSize, kSaltSize), iterations);
    if (!encryptionKey || !hmacKey)
        return std::nullopt;
    const KeyBuffer encryptionKeyBuffer(*encryptionKey);
    const KeyBuffer hmacKeyBuffer(*hmacKey);
    return openAfterHeader(encrypted, kPasswordHeaderSize, encryptionKeyBuffer.bytes(),
                           hmacKeyBuffer.bytes());
}

std::optional<QByteArray> EncryptedData::encryptWithKeys(const QByteArray& plain, const Keys& keys,
                                                         const QByteArray& iv) {
    if (keys.encryptionKey.size() != kKeySize || keys.hmacKey.size() != kKeySize ||
        iv.size() != kIvSize)
        return std::nullopt;
    QByteArray header;
    header.reserve(kKeyHeaderSize);
    // The key form carries no salts because the keys are given, only the version, options 0 and
    // the IV.
    header.append(kVersion).append(kKeyOptions).append(iv);
    return sealWithHeader(header, plain, keys.encryptionKey, keys.hmacKey, iv);
}

std::optional<QByteArray> EncryptedData::decryptWithKeys(const QByteArray& encrypted,
                                                         const Keys& keys) {
    if (keys.encryptionKey.size() != kKeySize || keys.hmacKey.size() != kKeySize ||
        !hasValidShape(encrypted, kKeyOptions, kKeyHeaderSize))
        return std::nullopt;
    return openAfterHeader(encrypted, kKeyHeaderSize, keys.encryptionKey, keys.hmacKey);
}

} // namespace cutivo
