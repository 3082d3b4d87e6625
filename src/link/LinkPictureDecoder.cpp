#include "link/LinkPictureDecoder.h"

#include <QBuffer>
#include <QImageReader>

namespace cutivo {

QByteArray LinkPictureDecoder::formatOf(const QByteArray& bytes) {
    if (bytes.startsWith(QByteArray::fromHex("FFD8FF"))) {
        return QByteArrayLiteral("jpeg");
    }
    if (bytes.startsWith(QByteArray::fromHex("89504E470D0A1A0A"))) {
        return QByteArrayLiteral("png");
    }
    if (bytes.startsWith(QByteArrayLiteral("II*\0")) ||
        bytes.startsWith(QByteArrayLiteral("MM\0*"))) {
        return QByteArrayLiteral("tiff");
    }
    return {};
}

LinkPictureDecoder::Result LinkPictureDecoder::decode(const QByteArray& bytes, qint64 maxPixels) {
    const QByteArray format = formatOf(bytes);
    if (format.isEmpty()) {
        return {{}, QStringLiteral("The picture is not a JPEG, PNG or TIFF picture")};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return {{}, QStringLiteral("The picture's size cannot be read")};
    }
    if (qint64(size.width()) * qint64(size.height()) > maxPixels) {
        return {{}, QStringLiteral("The picture has more than %1 pixels").arg(maxPixels)};
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        return {{}, QStringLiteral("The picture could not be decoded")};
    }
    return {picture, {}};
}

} // namespace cutivo
