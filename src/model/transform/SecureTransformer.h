#pragma once

#include <memory>

#include "model/store/ValueTransformer.h"
#include "model/transform/AtRestPassword.h"
#include "security/AtRestCipher.h"

namespace cutivo {

// Other sensitive values: a keyed archive inside the encrypted-value format.
class SecureTransformer : public ValueTransformer {
public:
    // Transformers of one store session share one cipher (one salt pair, one key cache).
    explicit SecureTransformer(AtRestPassword password,
                               std::shared_ptr<AtRestCipher> cipher = nullptr)
        : password_(std::move(password))
        , cipher_(cipher ? std::move(cipher) : std::make_shared<AtRestCipher>()) {}

    std::optional<QByteArray> transformedValue(const QVariant& value) const override;
    QVariant reverseTransformedValue(const QByteArray& bytes) const override;
    QList<QVariant> reverseTransformedValues(const QList<QByteArray>& values) const override;
    bool hasKey() const override { return password_().has_value(); }

private:
    QVariant read(const QByteArray& bytes, const QString& password) const;

    AtRestPassword password_;
    std::shared_ptr<AtRestCipher> cipher_;
};

} // namespace cutivo
