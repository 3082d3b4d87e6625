#pragma once

#include "model/store/ValueTransformer.h"
#include "model/transform/AtRestPassword.h"

namespace cutivo {

// Pictures: TIFF (lossless compression) inside the encrypted-value format.
class ImageToDataTransformer : public ValueTransformer {
public:
    explicit ImageToDataTransformer(AtRestPassword password) : password_(std::move(password)) {}

    std::optional<QByteArray> transformedValue(const QVariant& value) const override;
    QVariant reverseTransformedValue(const QByteArray& bytes) const override;
    bool hasKey() const override { return password_().has_value(); }

    static QByteArray tiffRepresentation(const QImage& picture, bool compressed = true);

private:
    AtRestPassword password_;
};

} // namespace cutivo
