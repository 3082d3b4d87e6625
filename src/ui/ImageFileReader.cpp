/*
 * Reads one picture file for import. The bytes are read whole within a size limit; files cut short
 * and pictures with too many pixels are turned away; the decoded picture is kept as stored. The
 * EXIF orientation found in the bytes goes into the metadata text and is applied only to the
 * preview, which is made by cheap halving followed by one smooth scale. Every rejection returns a
 * Result with ok false and only its path set.
 */
#include "ui/ImageFileReader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include "log/Log.h"
#include "ui/ExifOrientation.h"
#include "ui/ImageFileMetadata.h"

namespace cutivo {

namespace {

QByteArray readBounded(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives empty bytes, as an empty file does, and read skips both
    // as unreadable.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // The size is checked before reading, so a file over 256 MiB is never loaded into memory.
    if (file.size() > ImageFileReader::kLargestFileBytes) {
        LOG_WARNING("Skipping an image file larger than {} bytes",
                    ImageFileReader::kLargestFileBytes);
        return {};
    }
    return file.read(ImageFileReader::kLargestFileBytes);
}

// A JPEG or PNG cut short still decodes, with the missing part filled in grey; such a file is
// not taken as a picture.
bool isCutShort(const QByteArray& bytes) {
    // A JPEG counts as cut short when its last end-of-image marker comes before its last
    // start-of-scan marker, or is missing while a scan is present.
    if (bytes.startsWith("\xFF\xD8")) {
        return bytes.lastIndexOf("\xFF\xD9") < bytes.lastIndexOf("\xFF\xDA");
    }
    if (bytes.startsWith("\x89PNG\r\n\x1A\n")) {
        // A PNG counts as cut short when its last 64 bytes do not hold the IEND chunk name.
        return !bytes.right(64).contains("IEND");
    }
    return false;
}

} // namespace

ImageFileReader::Result ImageFileReader::read(const QString& path, int previewWidth,
                                              qreal pixelRatio, const QString& appVersion) {
    Result result;
    result.path = path;
    const QByteArray bytes = readBounded(path);
    if (bytes.isEmpty()) {
        LOG_INFO("Skipping an image file that cannot be read");
        return result;
    }
    if (isCutShort(bytes)) {
        LOG_INFO("Skipping an image file that is cut short");
        return result;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // With auto-transform off, the decoded pixels stay as stored; the orientation is applied to
    // the preview alone.
    reader.setAutoTransform(false);
    const QSize stored = reader.size();
    // The size comes from the header, so an oversized picture is refused before it is decoded:
    // 20000 by 10000 pixels sits exactly at the limit and passes, while 20000 by 10001 does not.
    // When the header gives no size, this check is skipped.
    if (stored.isValid() && qint64(stored.width()) * stored.height() > kMostPixels) {
        LOG_WARNING("Skipping an image of {} by {} pixels", stored.width(), stored.height());
        return result;
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        LOG_INFO("Skipping a file that is no image: {}", reader.errorString().toStdString());
        return result;
    }
    ImageFileMetadata::Properties properties;
    properties.orientation = ExifOrientation::fromFileBytes(bytes);
    // The header size is preferred, and the decoded size is used when the header gives none.
    properties.pixelSize = stored.isValid() ? stored : picture.size();
    result.creationDate = ImageFileMetadata::creationDate(path);
    result.metadata = ImageFileMetadata::metadataText(properties, result.creationDate, appVersion);
    result.preview =
        previewOf(ExifOrientation::upright(picture, properties.orientation.value_or(1)),
                  previewWidth, pixelRatio);
    result.original = std::move(picture);
    result.ok = true;
    return result;
}

QImage ImageFileReader::previewOf(const QImage& upright, int width, qreal pixelRatio) {
    if (upright.isNull() || width <= 0) {
        return {};
    }
    // The width is in points, so 260 points at ratio 2 gives a target of 520 pixels. A picture
    // 4000 pixels wide is halved once to 2000, which is under 4 times 520, and is then scaled
    // smoothly to 520.
    const int pixels = qMax(1, qRound(width * pixelRatio));
    QImage source = upright;
    // Halve cheaply first, so the smooth pass works on a picture near the target size.
    while (source.width() >= pixels * 4) {
        source = source.scaled(source.width() / 2, qMax(1, source.height() / 2),
                               Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    QImage preview = source.scaledToWidth(pixels, Qt::SmoothTransformation);
    // The ratio makes those 520 pixels draw as 260 points.
    preview.setDevicePixelRatio(pixelRatio);
    return preview;
}

} // namespace cutivo
