#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

namespace cutivo {

// Reads uncompressed 8-bit RGB TIFF pictures, with or without alpha (the layout the phone sends
// and Qt's TIFF writer gives without compression), straight from their strips, without
// libtiff: the picture is the one QImageReader gives for the same bytes, in the same format,
// with the same resolution.
// Only one page in top-left order with nothing else Qt would read differently is taken; any
// other bytes, damaged or hostile ones included, and pictures of more than maxPixels pixels
// give none, for QImageReader to take or refuse. Every offset and count is checked against the
// bytes before it is used, and nothing is allocated before the checks pass. Thread-safe.
class UncompressedTiffReader {
public:
    static std::optional<QImage> read(const QByteArray& bytes, qint64 maxPixels);
};

} // namespace cutivo
