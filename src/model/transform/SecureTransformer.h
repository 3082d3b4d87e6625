#pragma once

#include "model/store/ValueTransformer.h"
#include "model/transform/AtRestPassword.h"

namespace cutivo {

// Other sensitive values: a keyed archive inside the encrypted-value format.
class SecureTransformer : public ValueTransformer {
public:
    explicit SecureTransformer(AtRestPassword password) : password_(std::move(password)) {}

    std::optional<QByteArray> transformedValue(const QVariant& value) const override;
    QVariant reverseTransformedValue(const QByteArray& bytes) const override;
    bool hasKey() const override { return password_().has_value(); }

private:
    AtRestPassword password_;
};

} // namespace cutivo
