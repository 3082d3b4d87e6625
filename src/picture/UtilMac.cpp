#include "picture/UtilMac.h"

#include <QPainter>
#include <cmath>

#include "log/Log.h"

namespace cutivo {

QImage UtilMac::imageResize(const QImage& picture, QSize size) {
    if (picture.isNull() || size.isEmpty()) {
        LOG_WARNING("Invalid Image");
        return {};
    }
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QSize UtilMac::sizeForFBI(QSize size) {
    const int width = size.width();
    const int height = size.height();
    int targetWidth = width;
    if (height >= width && width > 600) {
        targetWidth = 600;
    } else if (width > height && width > 800) {
        targetWidth = 800;
    }
    if (targetWidth == width) {
        return size;
    }
    const int targetHeight =
        static_cast<int>(std::lround(static_cast<double>(height) * targetWidth / width));
    return {targetWidth, std::max(1, targetHeight)};
}

QImage UtilMac::imageConvertForFBI(const QImage& picture) {
    if (picture.isNull()) {
        return picture;
    }
    const QSize target = sizeForFBI(picture.size());
    return target == picture.size() ? picture : imageResize(picture, target);
}

QImage UtilMac::cropImageFromSource(const QImage& picture, double x, double y) {
    if (picture.isNull()) {
        return {};
    }
    const double side = 0.16 * picture.width();
    const double left = x * picture.width() - side / 2.0;
    const double top = y * picture.height() - side / 2.0;
    const int s = static_cast<int>(std::lround(side));
    // copy() fills the parts outside the picture, so crops near an edge keep their size.
    return picture.copy(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)), s,
                        s);
}

QImage UtilMac::thumbnailOf(const QImage& picture) {
    if (picture.isNull()) {
        QImage box(kThumbnailSide, kThumbnailSide, QImage::Format_ARGB32_Premultiplied);
        box.fill(Qt::transparent);
        return box;
    }
    return picture.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio,
                          Qt::SmoothTransformation);
}

QString UtilMac::imageVersionPath(const QString& path, ImageVersion version) {
    QString suffix;
    switch (version) {
    case ImageVersion::Thumbnail:
        suffix = QStringLiteral("_thumb");
        break;
    case ImageVersion::Medium:
        suffix = QStringLiteral("_medium");
        break;
    case ImageVersion::FullSize:
        return path;
    }
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash) {
        return path + suffix;
    }
    return path.left(dot) + suffix + path.mid(dot);
}

} // namespace cutivo
