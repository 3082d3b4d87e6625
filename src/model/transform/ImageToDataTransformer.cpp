/*
 * Stores pictures as TIFF bytes encrypted with the shared at-rest cipher, and reads them back by
 * trying an uncompressed-TIFF reader before Qt's image reader. Worker threads may encode and
 * encrypt a picture ahead of its save with the password the store's thread last noted. The result
 * is kept in prepared_, newest first, keyed by the picture's cache key and that password, and
 * transformedValue() then takes it instead of doing the work again. preparedMutex_ guards the
 * noted password, the prepared list and its byte count.
 */
#include "model/transform/ImageToDataTransformer.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <limits>
#include <utility>

#include "log/Log.h"
#include "model/transform/LzwTiffWriter.h"
#include "model/transform/UncompressedTiffReader.h"
#include "security/CryptoWorkers.h"
#include "security/EncryptedData.h"

namespace cutivo {

QByteArray ImageToDataTransformer::tiffRepresentation(const QImage& picture, bool compressed) {
    // When the LZW writer gives nothing, or compression is off, Qt's TIFF writer is used; an empty
    // result means the picture could not be encoded.
    if (compressed) {
        if (auto fast = LzwTiffWriter::write(picture)) {
            return *fast;
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(compressed ? 1 : 0); // 1: LZW
    if (!writer.write(picture)) {
        return {};
    }
    return bytes;
}

// Called from each method that asks the password source, so later prepare() calls on other threads
// use its latest answer, including none.
void ImageToDataTransformer::notePassword(const std::optional<QString>& password) const {
    std::lock_guard lock(preparedMutex_);
    knownPassword_ = password;
}

std::optional<QString> ImageToDataTransformer::knownPassword() const {
    std::lock_guard lock(preparedMutex_);
    return knownPassword_;
}

void ImageToDataTransformer::keepPrepared(qint64 pictureKey, const QByteArray& plain,
                                          const QString& password) const {
    const auto encrypted = plain.isEmpty() ? std::nullopt : cipher_->encrypt(plain, password);
    if (!encrypted) {
        return;
    }
    std::lock_guard lock(preparedMutex_);
    // Both the ciphertext and the encoding count against the byte budget; the new entry goes to
    // the front, so trimming drops the oldest.
    preparedBytes_ += encrypted->size() + plain.size();
    prepared_.push_front(Prepared{pictureKey, *encrypted, plain, password});
    keepWithinBudget();
}

void ImageToDataTransformer::prepare(const QVariant& value) const {
    const QImage picture = value.value<QImage>();
    const std::optional<QString> password = knownPassword();
    if (picture.isNull() || !password) {
        return;
    }
    keepPrepared(picture.cacheKey(), tiffRepresentation(picture), *password);
}

void ImageToDataTransformer::prepareStoredForm(const QImage& picture,
                                               const QByteArray& plain) const {
    // Checks the two TIFF byte-order signatures; any other format is encoded afresh by prepare().
    const bool tiff = plain.startsWith(QByteArrayLiteral("II*\0")) ||
                      plain.startsWith(QByteArrayLiteral("MM\0*"));
    if (!tiff) {
        prepare(picture);
        return;
    }
    const std::optional<QString> password = knownPassword();
    if (picture.isNull() || !password) {
        return;
    }
    keepPrepared(picture.cacheKey(), plain, *password);
}

int ImageToDataTransformer::preparedWaiting() const {
    std::lock_guard lock(preparedMutex_);
    // An entry whose ciphertext has been taken keeps its encoding but no longer counts as waiting.
    return static_cast<int>(std::count_if(prepared_.begin(), prepared_.end(),
                                          [](const Prepared& p) { return !p.bytes.isEmpty(); }));
}

void ImageToDataTransformer::keepWithinBudget() const {
    // Caller holds preparedMutex_. Entries go from the back until there are at most kMaxPrepared
    // and their bytes fit kMaxPreparedBytes.
    while (!prepared_.empty() && (static_cast<int>(prepared_.size()) > kMaxPrepared ||
                                  preparedBytes_ > kMaxPreparedBytes)) {
        preparedBytes_ -= prepared_.back().bytes.size() + prepared_.back().tiff.size();
        prepared_.pop_back();
    }
}

std::optional<QByteArray> ImageToDataTransformer::takePrepared(qint64 pictureKey,
                                                               const QString& password) const {
    // Matching needs the password too, so a picture prepared under an older password is not
    // reused.
    for (Prepared& entry : prepared_) {
        if (entry.pictureKey != pictureKey || entry.password != password) {
            continue;
        }
        // The first store takes the ciphertext and leaves the encoding, which stays counted in
        // preparedBytes_; a later store of the same picture encrypts that encoding anew.
        if (!entry.bytes.isEmpty()) {
            preparedBytes_ -= entry.bytes.size();
            return std::exchange(entry.bytes, QByteArray());
        }
        return cipher_->encrypt(entry.tiff, password);
    }
    return std::nullopt;
}

std::optional<QByteArray> ImageToDataTransformer::transformedValue(const QVariant& value) const {
    const QImage picture = value.value<QImage>();
    const auto password = password_();
    notePassword(password);
    if (!picture.isNull() && password) {
        std::lock_guard lock(preparedMutex_);
        if (auto bytes = takePrepared(picture.cacheKey(), *password)) {
            return bytes;
        }
    }
    const QByteArray tiff = picture.isNull() ? QByteArray() : tiffRepresentation(picture);
    std::optional<QByteArray> encrypted;
    // A null picture, a failed encoding, no password or a failed encryption all give none, which
    // fails the save.
    if (password && !tiff.isEmpty()) {
        encrypted = cipher_->encrypt(tiff, *password);
    }
    if (!encrypted) {
        LOG_ERROR("Error in {}", "transformedValue");
    }
    return encrypted;
}

QVariant ImageToDataTransformer::reverseTransformedValue(const QByteArray& bytes) const {
    const auto password = password_();
    notePassword(password);
    if (!password) {
        LOG_ERROR("Error in [{} {}]", "ImageToDataTransformer", "reverseTransformedValue");
        return {};
    }
    return read(bytes, *password);
}

QList<QVariant>
ImageToDataTransformer::reverseTransformedValues(const QList<QByteArray>& values) const {
    QList<QVariant> read(values.size());
    const auto password = password_();
    notePassword(password);
    if (!password) {
        LOG_ERROR("Error in [{} {}]", "ImageToDataTransformer", "reverseTransformedValue");
        return read;
    }
    // Each index writes only its own slot, so the workers share the result list without locking;
    // the password is asked once, here.
    CryptoWorkers::forEach(static_cast<int>(values.size()),
                           [&](int i) { read[i] = this->read(values.at(i), *password); });
    return read;
}

ValueTransformer::DetachedReader ImageToDataTransformer::detachedReader() const {
    const auto password = password_();
    notePassword(password);
    if (!password) {
        return {};
    }
    // Captures the shared cipher and a copy of the password, so the reader never asks the password
    // source.
    return [cipher = cipher_, password = *password](const QByteArray& bytes) {
        return readWith(*cipher, bytes, password);
    };
}

QVariant ImageToDataTransformer::read(const QByteArray& bytes, const QString& password) const {
    return readWith(*cipher_, bytes, password);
}

QVariant ImageToDataTransformer::readWith(AtRestCipher& cipher, const QByteArray& bytes,
                                          const QString& password) {
    // Falls back to the legacy iteration count; the error is logged before the retry even when the
    // legacy attempt then succeeds.
    auto plain = cipher.decrypt(bytes, password, EncryptedData::kCurrentIterations);
    if (!plain) {
        LOG_ERROR("Error in [{} {}]", "ImageToDataTransformer", "reverseTransformedValue");
        plain = cipher.decrypt(bytes, password, EncryptedData::kLegacyIterations);
    }
    if (!plain) {
        return {};
    }
    // The phone's pictures are kept as they came: uncompressed strips, read without libtiff.
    if (auto picture = UncompressedTiffReader::read(*plain, std::numeric_limits<qint64>::max())) {
        return *picture;
    }
    QBuffer buffer(&*plain);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Auto-transform is off, so the pixels come back in the orientation they were stored with.
    reader.setAutoTransform(false);
    QImage picture = reader.read();
    return picture.isNull() ? QVariant() : QVariant(picture);
}

} // namespace cutivo
