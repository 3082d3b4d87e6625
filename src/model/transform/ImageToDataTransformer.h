#pragma once

#include <list>
#include <memory>
#include <mutex>

#include "model/store/ValueTransformer.h"
#include "model/transform/AtRestPassword.h"
#include "security/AtRestCipher.h"

namespace cutivo {

// Pictures: TIFF (lossless compression) inside the encrypted-value format.
class ImageToDataTransformer : public ValueTransformer {
public:
    // Transformers of one store session share one cipher (one salt pair, one key cache).
    explicit ImageToDataTransformer(AtRestPassword password,
                                    std::shared_ptr<AtRestCipher> cipher = nullptr)
        : password_(std::move(password))
        , cipher_(cipher ? std::move(cipher) : std::make_shared<AtRestCipher>()) {}

    std::optional<QByteArray> transformedValue(const QVariant& value) const override;
    QVariant reverseTransformedValue(const QByteArray& bytes) const override;
    QList<QVariant> reverseTransformedValues(const QList<QByteArray>& values) const override;
    DetachedReader detachedReader() const override;
    // Encodes and encrypts a picture ahead of its save (a download's worker thread does it,
    // with the password the store's thread last used; nothing before the first use);
    // the save then takes the bytes kept for that very picture. The same picture stored again
    // (a checkup's thumbnail is its picture's) reuses the encoding and is encrypted anew, with
    // its own IV. Pictures are kept within a count and a byte budget, the least recently
    // prepared going first; a picture changed since is a different picture (a new cache key).
    void prepare(const QVariant& value) const override;
    // prepare() for a picture whose bytes are at hand (as they came from the phone, say): TIFF
    // bytes are kept as they are, encrypted, instead of encoding the picture again; other
    // bytes are left for prepare(). The caller vouches that the bytes read back as `picture`.
    void prepareStoredForm(const QImage& picture, const QByteArray& plain) const;
    static constexpr int kMaxPrepared = 512;
    static constexpr qint64 kMaxPreparedBytes = 64LL * 1024 * 1024;
    // Pictures prepared whose save has not taken their bytes yet.
    int preparedWaiting() const;
    bool hasKey() const override { return password_().has_value(); }

    static QByteArray tiffRepresentation(const QImage& picture, bool compressed = true);

private:
    QVariant read(const QByteArray& bytes, const QString& password) const;
    static QVariant readWith(AtRestCipher& cipher, const QByteArray& bytes,
                             const QString& password);

    AtRestPassword password_;
    std::shared_ptr<AtRestCipher> cipher_;
    mutable std::mutex preparedMutex_;
    struct Prepared {
        qint64 pictureKey = 0;
        QByteArray bytes; // encrypted, for the first store of the picture; then empty
        QByteArray tiff;  // the encoding, for any later store of it
        QString password;
    };
    // The kept bytes for a picture, or none (the store's thread; under the lock).
    std::optional<QByteArray> takePrepared(qint64 pictureKey, const QString& password) const;
    void keepWithinBudget() const;
    void notePassword(const std::optional<QString>& password) const;
    std::optional<QString> knownPassword() const;
    void keepPrepared(qint64 pictureKey, const QByteArray& plain, const QString& password) const;
    // The password the store's thread last used: the password source itself is asked only
    // there (it may consult the key store).
    mutable std::optional<QString> knownPassword_;
    mutable std::list<Prepared> prepared_;
    mutable qint64 preparedBytes_ = 0;
};

} // namespace cutivo
