#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace cutivo::platform {

// Uploaded pictures on disk, always under generated names, each with its "_thumb" and
// "_medium" versions made when it is stored. Paths on the wire look like
// "/media/images/3f2a...c1.jpg".
class MediaStore {
public:
    explicit MediaStore(QString root);

    bool prepare(QString* error) const;
    // Stores JPEG or PNG bytes; the wire path, or empty text when the bytes are no such picture.
    QString store(const QString& folder, const QByteArray& bytes) const;
    // Encodes a picture as JPEG and stores it.
    QString storeJpeg(const QString& folder, const QImage& image) const;
    // The file behind a wire path, empty text when the path names none of ours.
    QString fileFor(const QString& wirePath) const;

    static constexpr int kThumbSide = 200;
    static constexpr int kMediumSide = 800;

private:
    QString storeDecoded(const QString& folder, const QByteArray& bytes, const QImage& image,
                         const QByteArray& format) const;
    static QImage fitted(const QImage& image, int side);
    bool writeVersions(const QString& base, const QString& extension, const QImage& image,
                       const char* format) const;

    QString root_;
};

} // namespace cutivo::platform
