// libFuzzer target: picture bytes from the phone go through the uncompressed TIFF reader with the
// link's pixel cap without reading out of bounds, and every picture it takes is the one
// QImageReader gives for the same bytes: format, pixels, resolution and colour space.
// Seeds: tests/data/link/tiff-seeds.
#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../FuzzApplication.h"
#include "link/LinkPictureDecoder.h"
#include "model/transform/UncompressedTiffReader.h"

namespace {

QImage qtRead(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "tiff");
    reader.setDecideFormatFromContent(false);
    return reader.read();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cutivo::fuzz::application();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto picture =
        cutivo::UncompressedTiffReader::read(bytes, cutivo::LinkPictureDecoder::kMaxPixels);
    if (!picture) {
        return 0;
    }
    const QImage expected = qtRead(bytes);
    if (expected.isNull() || picture->format() != expected.format() || *picture != expected ||
        picture->dotsPerMeterX() != expected.dotsPerMeterX() ||
        picture->dotsPerMeterY() != expected.dotsPerMeterY() ||
        picture->colorSpace() != expected.colorSpace()) {
        std::abort();
    }
    return 0;
}
