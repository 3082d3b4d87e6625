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
    // the save then takes the bytes kept for that very picture. A few pictures are kept at
    // most, and a picture changed since is a different picture (a new cache key).
    void prepare(const QVariant& value) const override;
    static constexpr int kMaxPrepared = 32;
    static constexpr qint64 kMaxPreparedBytes = 64LL * 1024 * 1024;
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
        QByteArray bytes;
        QString password;
    };
    void notePassword(const std::optional<QString>& password) const;
    // The password the store's thread last used: the password source itself is asked only
    // there (it may consult the key store).
    mutable std::optional<QString> knownPassword_;
    mutable std::list<Prepared> prepared_;
    mutable qint64 preparedBytes_ = 0;
};

} // namespace cutivo
