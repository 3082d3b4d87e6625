#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

namespace cutivo {

// Writes an opaque 8-bit RGB picture (Format_RGB32 or Format_RGB888) as the LZW TIFF that Qt's
// TIFF writer makes of it: the same tags, the same strips, RGB samples read back into the same
// image. The LZW codes come from a table indexed by prefix and byte instead of libtiff's
// hashed one, read straight from the picture's scanlines: several times faster, which counts
// for a download that stores thousands of pictures and thumbnails. Other pictures (alpha,
// grey, indexed, a colour space or texts to keep) give none: Qt's writer takes them.
// Thread-safe.
class LzwTiffWriter {
public:
    static std::optional<QByteArray> write(const QImage& picture);
    // The pictures write() takes.
    static bool handles(const QImage& picture);
};

} // namespace cutivo
