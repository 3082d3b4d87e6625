#pragma once

#include <QByteArray>
#include <QVariant>
#include <optional>

namespace cutivo {

// Turns an attribute value into the bytes the store keeps, and back.
class ValueTransformer {
public:
    virtual ~ValueTransformer() = default;
    // None when the value cannot be stored (the attribute is then stored as absent).
    virtual std::optional<QByteArray> transformedValue(const QVariant& value) const = 0;
    // Invalid QVariant when the bytes cannot be read back.
    virtual QVariant reverseTransformedValue(const QByteArray& bytes) const = 0;
};

} // namespace cutivo
