/*
 * Picture helpers for the platform. Resizing, thumbnails and version paths are done here, while
 * total-body sizing and crops forward to MatchPictureUtil so both give identical results.
 */
#include "picture/UtilMac.h"

#include <QPainter>
#include <cmath>

#include "log/Log.h"
#include "picture/MatchPictureUtil.h"

namespace cutivo {

QImage UtilMac::imageResize(const QImage& picture, QSize size) {
    if (picture.isNull() || size.isEmpty()) {
        LOG_WARNING("Invalid Image");
        return {};
    }
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QSize UtilMac::sizeForFBI(QSize size) {
    return MatchPictureUtil::sizeForFBI(size);
}

QImage UtilMac::imageConvertForFBI(const QImage& picture) {
    // A null picture is handed back as it is, without the warning that MatchPictureUtil would log.
    return picture.isNull() ? picture : MatchPictureUtil::imageConvertForFBI(picture);
}

QImage UtilMac::cropImageFromSource(const QImage& picture, double x, double y) {
    return MatchPictureUtil::cropImageFromSource(picture, x, y);
}

QImage UtilMac::thumbnailOf(const QImage& picture) {
    if (picture.isNull()) {
        QImage box(kThumbnailSide, kThumbnailSide, QImage::Format_ARGB32_Premultiplied);
        box.fill(Qt::transparent);
        return box;
    }
    // The result is only fitted, not padded: 400x200 gives 100x50, unlike the full 100x100 box
    // given for a null picture.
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
    // Example: "a/b.jpg" gives "a/b_thumb.jpg". "a.b/c" has its last dot before its last slash,
    // and a name with no dot has dot -1, so in both cases the suffix is simply appended
    // ("a.b/c_thumb").
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash) {
        return path + suffix;
    }
    return path.left(dot) + suffix + path.mid(dot);
}

} // namespace cutivo
