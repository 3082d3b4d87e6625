/*
 * Scales total-body photographs down to a width cap and cuts square crops around points given as
 * fractions of the picture. sizeForFBI chooses the target width by orientation, and
 * imageConvertForFBI applies that size with smooth scaling. cropRectForSource turns a fractional
 * point into a pixel square. cropImageFromSource cuts that square out and fills any part outside
 * the picture with transparency.
 */
#include "picture/MatchPictureUtil.h"

#include <algorithm>
#include <cmath>

#include "log/Log.h"

namespace cutivo {

namespace {

constexpr int kPortraitWidth = 600;
constexpr int kLandscapeWidth = 800;
constexpr double kCropHalfSide = 0.08;
// Points far outside the picture are pulled in this far: the crop is then all padding.
constexpr double kFarOutside = 2.0;

} // namespace

QSize MatchPictureUtil::sizeForFBI(QSize size) {
    const int width = size.width();
    const int height = size.height();
    int targetWidth = width;
    // A square picture counts as portrait here because height equals width. Example: 1200x900 is
    // landscape and wider than 800, so it becomes 800 wide and lround(900*800/1200) = 600 high.
    if (height >= width && width > kPortraitWidth) {
        targetWidth = kPortraitWidth;
    } else if (width > height && width > kLandscapeWidth) {
        targetWidth = kLandscapeWidth;
    }
    if (targetWidth == width) {
        return size;
    }
    // Example: 1000x3000 gives 600 x lround(3000*600/1000) = 1800. The max keeps a very flat
    // picture at least one row high: 10000x1 gives lround(0.08) = 0, so the height becomes 1.
    const int targetHeight =
        static_cast<int>(std::lround(static_cast<double>(height) * targetWidth / width));
    return {targetWidth, std::max(1, targetHeight)};
}

QImage MatchPictureUtil::imageConvertForFBI(const QImage& picture) {
    if (picture.isNull()) {
        LOG_WARNING("Invalid Image");
        return {};
    }
    const QSize target = sizeForFBI(picture.size());
    if (target == picture.size()) {
        return picture;
    }
    return picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QRect MatchPictureUtil::cropRectForSource(QSize picture, double x, double y) {
    if (picture.isEmpty() || !std::isfinite(x) || !std::isfinite(y)) {
        return {};
    }
    // Clamping keeps the later int conversions in range for huge coordinates; a point clamped to
    // -2 lies two widths left, so its square misses the picture entirely.
    x = std::clamp(x, -kFarOutside, 1.0 + kFarOutside);
    y = std::clamp(y, -kFarOutside, 1.0 + kFarOutside);
    // Both sides come from the width, so the square is square in pixels. Example: for 1000x1500
    // and (0.5, 0.5), side is 160, left is 420 and top is 670, giving the rect (420, 670, 160,
    // 160).
    const double side = picture.width() * kCropHalfSide * 2.0;
    const double left = picture.width() * x - side / 2.0;
    const double top = picture.height() * y - side / 2.0;
    const int pixels = std::max(1, static_cast<int>(std::lround(side)));
    return {static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)), pixels,
            pixels};
}

QImage MatchPictureUtil::cropImageFromSource(const QImage& picture, double x, double y) {
    const QRect rect = cropRectForSource(picture.size(), x, y);
    if (rect.isEmpty()) {
        return {};
    }
    // A crop fully inside is a plain copy that keeps the picture's own format.
    if (picture.rect().contains(rect)) {
        return picture.copy(rect);
    }
    QImage crop(rect.size(), QImage::Format_ARGB32_Premultiplied);
    crop.fill(Qt::transparent);
    const QRect inside = rect.intersected(picture.rect());
    if (!inside.isEmpty()) {
        // Converting to the crop's 32-bit format makes every pixel 4 bytes, which the byte offset
        // below relies on. Example: rect.left() = -50 and inside.left() = 0 put the copied row 50
        // pixels, or 200 bytes, into the crop row.
        const QImage part = picture.copy(inside).convertToFormat(crop.format());
        for (int row = 0; row < part.height(); ++row) {
            const int target = inside.top() - rect.top() + row;
            std::copy_n(part.constScanLine(row), part.bytesPerLine(),
                        crop.scanLine(target) + (inside.left() - rect.left()) * 4);
        }
    }
    return crop;
}

} // namespace cutivo
