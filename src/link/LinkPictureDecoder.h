#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace cutivo {

// Decodes picture bytes that came over the link: JPEG, PNG or TIFF only (told by their first
// bytes, not by what a decoder would guess), with the pixel count read from the header and
// checked before any pixel is decoded. Safe to call from any thread.
class LinkPictureDecoder {
public:
    static constexpr qint64 kMaxPixels = 60'000'000;

    struct Result {
        QImage picture;
        // Empty on success, else why the bytes were not taken.
        QString error;
        // The bytes are one TIFF picture that reads back as `picture` whoever reads it: the
        // store may keep them as they came instead of encoding the picture again.
        bool storedForm = false;
        bool ok() const { return error.isEmpty(); }
    };

    // The format's name for QImageReader ("jpeg", "png", "tiff"), or empty.
    static QByteArray formatOf(const QByteArray& bytes);
    static Result decode(const QByteArray& bytes, qint64 maxPixels = kMaxPixels);
};

} // namespace cutivo
