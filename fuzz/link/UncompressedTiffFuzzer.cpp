// libFuzzer target: picture bytes from the phone go through the uncompressed TIFF reader with the
// link's pixel cap without reading out of bounds, and every picture it takes is the one
// QImageReader gives for the same bytes: format, pixels, resolution and colour space.
// Seeds: tests/data/link/tiff-seeds.
#include <QColorSpace>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../../tests/model/QtPictureReading.h"
#include "../FuzzApplication.h"
#include "link/LinkPictureDecoder.h"
#include "model/transform/UncompressedTiffReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cutivo::fuzz::application();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto picture =
        cutivo::UncompressedTiffReader::read(bytes, cutivo::LinkPictureDecoder::kMaxPixels);
    if (!picture) {
        return 0;
    }
    const QImage expected = cutivo::test::readWithQt(bytes, "tiff");
    if (expected.isNull() || picture->format() != expected.format() || *picture != expected ||
        picture->dotsPerMeterX() != expected.dotsPerMeterX() ||
        picture->dotsPerMeterY() != expected.dotsPerMeterY() ||
        picture->colorSpace() != expected.colorSpace()) {
        std::abort();
    }
    return 0;
}
