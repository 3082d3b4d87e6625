#include "model/transform/ImageToDataTransformer.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include "log/Log.h"
#include "security/EncryptedData.h"

namespace cutivo {

QByteArray ImageToDataTransformer::tiffRepresentation(const QImage& picture, bool compressed) {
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

std::optional<QByteArray> ImageToDataTransformer::transformedValue(const QVariant& value) const {
    const QImage picture = value.value<QImage>();
    const auto password = password_();
    const QByteArray tiff = picture.isNull() ? QByteArray() : tiffRepresentation(picture);
    std::optional<QByteArray> encrypted;
    if (password && !tiff.isEmpty()) {
        encrypted = EncryptedData::encrypt(tiff, *password);
    }
    if (!encrypted) {
        LOG_ERROR("Error in {}", "transformedValue");
    }
    return encrypted;
}

QVariant ImageToDataTransformer::reverseTransformedValue(const QByteArray& bytes) const {
    const auto password = password_();
    if (!password) {
        LOG_ERROR("Error in [{} {}]", "ImageToDataTransformer", "reverseTransformedValue");
        return {};
    }
    auto plain = EncryptedData::decrypt(bytes, *password, EncryptedData::kCurrentIterations);
    if (!plain) {
        LOG_ERROR("Error in [{} {}]", "ImageToDataTransformer", "reverseTransformedValue");
        plain = EncryptedData::decrypt(bytes, *password, EncryptedData::kLegacyIterations);
    }
    if (!plain) {
        return {};
    }
    QBuffer buffer(&*plain);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    QImage picture = reader.read();
    return picture.isNull() ? QVariant() : QVariant(picture);
}

} // namespace cutivo
