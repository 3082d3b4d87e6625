// libFuzzer target: the leading bytes of a picture file the doctor picks go through the EXIF
// orientation reader without reading out of bounds, and any orientation found is 1 to 8.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ui/ExifOrientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto orientation = cutivo::ExifOrientation::fromFileBytes(bytes);
    if (orientation && (*orientation < 1 || *orientation > 8)) {
        std::abort();
    }
    // The same bytes as the body of an EXIF segment.
    const auto fromTiff = cutivo::ExifOrientation::fromTiff(bytes.constData(), bytes.size());
    if (fromTiff && (*fromTiff < 1 || *fromTiff > 8)) {
        std::abort();
    }
    return 0;
}
