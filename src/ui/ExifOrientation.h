#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <optional>

namespace cutivo {

// The EXIF orientation (1-8) of an image file and the turn that makes its pixels upright. The
// reader walks only the file's first bytes, within fixed bounds, and gives nothing for data it
// does not understand.
class ExifOrientation {
public:
    // How many leading bytes of a file are searched for the orientation.
    static constexpr qsizetype kSearchedBytes = 1024 * 1024;

    // The orientation tag of a JPEG (APP1 "Exif"), PNG ("eXIf" chunk) or TIFF file's first
    // image; none when the file has no such tag or it is not 1-8.
    static std::optional<int> fromFileBytes(const QByteArray& bytes);
    // The tag in a TIFF-structured block (the body of an EXIF segment).
    static std::optional<int> fromTiff(const char* data, qsizetype size);

    // The pixels turned and mirrored as the orientation says; other values leave them.
    static QImage upright(const QImage& picture, int orientation);
    // The size of the upright picture.
    static QSize uprightSize(QSize stored, int orientation);
    static bool swapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

private:
    static std::optional<int> fromJpeg(const QByteArray& bytes);
    static std::optional<int> fromPng(const QByteArray& bytes);
};

} // namespace cutivo
