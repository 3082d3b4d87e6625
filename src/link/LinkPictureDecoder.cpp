#include "link/LinkPictureDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <optional>

#include "model/transform/UncompressedTiffReader.h"

namespace cutivo {
namespace {

// Whether TIFF bytes hold one picture only: the first directory names no next one. Only the
// header and the first directory's bounds are read.
bool singleTiffPage(const QByteArray& bytes) {
    const bool little = bytes.startsWith('I');
    const auto number = [&bytes, little](qint64 at, int size) -> std::optional<quint32> {
        if (at < 0 || at + size > bytes.size()) {
            return std::nullopt;
        }
        quint32 value = 0;
        for (int i = 0; i < size; ++i) {
            const quint32 byte = quint8(bytes[at + (little ? i : size - 1 - i)]);
            value |= byte << (8 * i);
        }
        return value;
    };
    const auto first = number(4, 4);
    const auto entries = first ? number(*first, 2) : std::nullopt;
    const auto next =
        entries ? number(qint64(*first) + 2 + 12 * qint64(*entries), 4) : std::nullopt;
    return next && *next == 0;
}

} // namespace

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
    // The phone's uncompressed RGB pictures are read without libtiff: one page, no turn.
    if (format == "tiff") {
        if (auto picture = UncompressedTiffReader::read(bytes, maxPixels)) {
            return {std::move(*picture), {}, true};
        }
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
    // Several pictures in one file, or a turn that a reader may or may not apply, read back
    // differently: such bytes are encoded again when stored.
    const bool storedForm =
        format == "tiff" && singleTiffPage(bytes) &&
        (!reader.autoTransform() || reader.transformation() == QImageIOHandler::TransformationNone);
    QImage picture = reader.read();
    if (picture.isNull()) {
        return {{}, QStringLiteral("The picture could not be decoded")};
    }
    return {picture, {}, storedForm};
}

} // namespace cutivo
