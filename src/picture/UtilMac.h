#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace cutivo {

// Fixed picture operations shared by the store, the import and the compare screen.
class UtilMac {
public:
    // Side of the square box thumbnails are fitted into.
    static constexpr int kThumbnailSide = 100;

    // A picture of exactly `size` with the source scaled into it; null and a log line when the
    // source is invalid.
    static QImage imageResize(const QImage& picture, QSize size);
    // Size rule for total-body photographs before import and matching.
    static QImage imageConvertForFBI(const QImage& picture);
    static QSize sizeForFBI(QSize size);
    // Full-resolution square crop around (x, y) given as fractions of the width and height.
    static QImage cropImageFromSource(const QImage& picture, double x, double y);
    // Fits the picture into the 100 by 100 thumbnail box keeping its aspect ratio; a missing
    // picture gives an empty 100 by 100 box.
    static QImage thumbnailOf(const QImage& picture);

    enum class ImageVersion { FullSize = 0, Thumbnail = 1, Medium = 2 };
    // The platform path of one version of a picture: "_thumb" or "_medium" before the extension.
    static QString imageVersionPath(const QString& path, ImageVersion version);
};

} // namespace cutivo
