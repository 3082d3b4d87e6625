/*
 * Turns QVariant values into encrypted bytes and back. A value is archived with KeyedArchiver and
 * then encrypted with the shared AtRestCipher, under whatever password the AtRestPassword callable
 * returns at that moment. Reading decrypts and then unarchives, and batches are decoded in
 * parallel through CryptoWorkers. Without a password nothing is produced: nullopt, an empty
 * QVariant, or a list of empty ones.
 */
#include "model/transform/SecureTransformer.h"

#include "archive/KeyedArchiver.h"
#include "archive/KeyedUnarchiver.h"
#include "log/Log.h"
#include "security/CryptoWorkers.h"
#include "security/EncryptedData.h"

namespace cutivo {

std::optional<QByteArray> SecureTransformer::transformedValue(const QVariant& value) const {
    const auto password = password_();
    const QByteArray archive = KeyedArchiver::archive(value);
    std::optional<QByteArray> encrypted;
    // An empty archive or a missing password skips encryption, so the error is logged and nullopt
    // returned.
    if (password && !archive.isEmpty()) {
        encrypted = cipher_->encrypt(archive, *password);
    }
    if (!encrypted) {
        LOG_ERROR("MyError in {}", "transformedValue");
    }
    return encrypted;
}

QVariant SecureTransformer::reverseTransformedValue(const QByteArray& bytes) const {
    const auto password = password_();
    if (!password) {
        LOG_ERROR("Initial MyError in {}", "reverseTransformedValue");
        return {};
    }
    return read(bytes, *password);
}

QList<QVariant> SecureTransformer::reverseTransformedValues(const QList<QByteArray>& values) const {
    // Pre-sized so each worker writes only its own slot; entries that fail stay empty QVariants.
    QList<QVariant> read(values.size());
    const auto password = password_();
    if (!password) {
        LOG_ERROR("Initial MyError in {}", "reverseTransformedValue");
        return read;
    }
    CryptoWorkers::forEach(static_cast<int>(values.size()),
                           [&](int i) { read[i] = this->read(values.at(i), *password); });
    return read;
}

QVariant SecureTransformer::read(const QByteArray& bytes, const QString& password) const {
    // Tries the current iteration count first, then the legacy one, so values stored with the
    // legacy count still read; the first failure is logged even when the fallback succeeds.
    auto plain = cipher_->decrypt(bytes, password, EncryptedData::kCurrentIterations);
    if (!plain) {
        LOG_ERROR("Initial MyError in {}", "reverseTransformedValue");
        plain = cipher_->decrypt(bytes, password, EncryptedData::kLegacyIterations);
    }
    if (!plain) {
        return {};
    }
    const auto result = KeyedUnarchiver::unarchive(*plain);
    if (!result.ok) {
        LOG_ERROR("MyError in {}: {}", "reverseTransformedValue", result.error.toStdString());
        return {};
    }
    return result.value;
}

} // namespace cutivo
