#pragma once

#include <QByteArray>
#include <QVariant>
#include <optional>

namespace cutivo {

// Turns an attribute value into the bytes the store keeps, and back.
class ValueTransformer {
public:
    virtual ~ValueTransformer() = default;
    // None when the value cannot be stored; the save that needs it then fails.
    virtual std::optional<QByteArray> transformedValue(const QVariant& value) const = 0;
    // Invalid QVariant when the bytes cannot be read back.
    virtual QVariant reverseTransformedValue(const QByteArray& bytes) const = 0;
    // Whether the key the transformer needs is at hand (a failure without it is the key
    // store's, not the value's).
    virtual bool hasKey() const { return true; }
};

} // namespace cutivo
