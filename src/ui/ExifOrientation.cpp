/*
 * Reads the EXIF orientation (1 to 8) from the start of an image file and turns an image or size
 * upright to match. fromFileBytes takes at most kSearchedBytes bytes and picks a reader by the
 * leading signature: JPEG segments or PNG chunks are walked until an EXIF block is found, and its
 * TIFF-structured body is passed to fromTiff. Each reader checks offsets against the buffer and
 * returns nullopt on anything malformed or missing. upright and uprightSize take the number found
 * here.
 */
#include "ui/ExifOrientation.h"

#include <QTransform>
#include <cstring>

namespace cutivo {

namespace {

constexpr quint16 kOrientationTag = 0x0112;
constexpr quint16 kShortType = 3;
// Caps the directory walk, whatever entry count the file claims.
constexpr int kMostDirectoryEntries = 1000;

// Builds a value from bytes in the file's byte order. Example: bytes 0x01 0x02 give 0x0102
// big-endian and 0x0201 little-endian.
quint16 read16(const unsigned char* p, bool bigEndian) {
    return bigEndian ? quint16(p[0] << 8 | p[1]) : quint16(p[1] << 8 | p[0]);
}

quint32 read32(const unsigned char* p, bool bigEndian) {
    return bigEndian ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]
                     : quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}

} // namespace

std::optional<int> ExifOrientation::fromFileBytes(const QByteArray& bytes) {
    // Only the head is searched, so the metadata must sit within the first kSearchedBytes bytes.
    const QByteArray head = bytes.left(kSearchedBytes);
    if (head.startsWith("\xFF\xD8")) {
        return fromJpeg(head);
    }
    if (head.startsWith("\x89PNG\r\n\x1A\n")) {
        return fromPng(head);
    }
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4))) {
        return fromTiff(head.constData(), head.size());
    }
    return std::nullopt;
}

std::optional<int> ExifOrientation::fromTiff(const char* data, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    // The 8-byte header holds the byte-order mark, the number 42 and the first directory's offset.
    if (size < 8) {
        return std::nullopt;
    }
    bool bigEndian = false;
    if (p[0] == 'M' && p[1] == 'M') {
        bigEndian = true;
    } else if (p[0] != 'I' || p[1] != 'I') {
        return std::nullopt;
    }
    if (read16(p + 2, bigEndian) != 42) {
        return std::nullopt;
    }
    const quint32 directory = read32(p + 4, bigEndian);
    // The offset must lie past the header and leave room for the 2-byte entry count.
    if (directory < 8 || qsizetype(directory) > size - 2) {
        return std::nullopt;
    }
    const int entries = read16(p + directory, bigEndian);
    const qsizetype first = qsizetype(directory) + 2;
    for (int i = 0; i < entries && i < kMostDirectoryEntries; ++i) {
        // Entries are 12 bytes: tag, type, count, and a 4-byte value field. Example: directory at
        // 8 puts entry 0 at 10 and entry 1 at 22, which needs 34 bytes.
        const qsizetype at = first + qsizetype(i) * 12;
        if (at + 12 > size) {
            return std::nullopt;
        }
        if (read16(p + at, bigEndian) != kOrientationTag) {
            continue;
        }
        // The orientation must be of short type with at least one value. A malformed entry ends
        // the search rather than skipping on.
        if (read16(p + at + 2, bigEndian) != kShortType || read32(p + at + 4, bigEndian) < 1) {
            return std::nullopt;
        }
        // The short sits in the first two bytes of the value field; anything outside 1 to 8 gives
        // nullopt.
        const int value = read16(p + at + 8, bigEndian);
        return value >= 1 && value <= 8 ? std::optional<int>(value) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<int> ExifOrientation::fromJpeg(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype at = 2;
    // Each marker needs 4 bytes (marker and length) in the buffer before it is read.
    while (at + 4 <= size) {
        if (p[at] != 0xFF) {
            return std::nullopt; // not a marker where one must be
        }
        const unsigned char marker = p[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2; // markers without a length
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {
            return std::nullopt; // the picture data starts: no EXIF before it
        }
        // The segment length is always big-endian and counts its own 2 bytes.
        const qsizetype length = read16(p + at + 2, true);
        if (length < 2) {
            return std::nullopt;
        }
        const qsizetype body = at + 4;
        const qsizetype bodySize = length - 2;
        // Only a segment of type 0xE1 whose body starts with "Exif" and two zero bytes holds the
        // TIFF data.
        if (marker == 0xE1 && bodySize >= 6 && body + 6 <= size &&
            std::memcmp(p + body, "Exif\0\0", 6) == 0) {
            // The TIFF reader is bounded by both the segment and the buffer. Example: length 100
            // gives a body of 98 and up to 92 TIFF bytes.
            const qsizetype tiffSize = std::min(bodySize - 6, size - body - 6);
            // An EXIF block without a usable orientation does not stop the walk; scanning
            // continues after it.
            if (auto orientation = fromTiff(bytes.constData() + body + 6, tiffSize)) {
                return orientation;
            }
        }
        at = body + bodySize;
    }
    return std::nullopt;
}

std::optional<int> ExifOrientation::fromPng(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype at = 8;
    // Chunks are laid out as length, type, data and a 4-byte CRC, so the next chunk starts 12 +
    // length bytes later. Example: length 13 moves 25 bytes on.
    while (at + 8 <= size) {
        const qsizetype length = read32(p + at, true);
        const char* type = bytes.constData() + at + 4;
        if (length > size) {
            return std::nullopt;
        }
        // Only chunks before the image data are searched.
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) {
            return std::nullopt;
        }
        if (std::memcmp(type, "eXIf", 4) == 0) {
            // Clipped to the buffer, since the chunk may run past the searched head.
            const qsizetype available = std::min(length, size - at - 8);
            return fromTiff(bytes.constData() + at + 8, available);
        }
        at += 12 + length;
    }
    return std::nullopt;
}

QImage ExifOrientation::upright(const QImage& picture, int orientation) {
    // A null image, orientation 1, or a value outside 1 to 8 is returned unchanged.
    if (picture.isNull() || orientation <= 1 || orientation > 8) {
        return picture;
    }
    const bool mirrorHorizontally = orientation == 2 || orientation == 7;
    const bool mirrorVertically = orientation == 4 || orientation == 5;
    // Mirroring comes before rotating. Example: 7 mirrors horizontally and then turns 90 degrees;
    // 5 mirrors vertically and then turns 90; 6 only turns 90.
    QImage turned = (mirrorHorizontally || mirrorVertically)
                        ? picture.mirrored(mirrorHorizontally, mirrorVertically)
                        : picture;
    int degrees = 0;
    if (orientation == 3) {
        degrees = 180;
    } else if (orientation == 5 || orientation == 6 || orientation == 7) {
        degrees = 90;
    } else if (orientation == 8) {
        degrees = 270;
    }
    if (degrees != 0) {
        turned = turned.transformed(QTransform().rotate(degrees));
    }
    return turned;
}

// Gives the stored size with width and height swapped when swapsSides holds for the orientation,
// otherwise unchanged.
QSize ExifOrientation::uprightSize(QSize stored, int orientation) {
    return swapsSides(orientation) ? stored.transposed() : stored;
}

} // namespace cutivo
