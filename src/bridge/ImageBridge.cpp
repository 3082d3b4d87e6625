/*
 * Converts QImages into OpenCV matrices for the mole engine. Each picture is first redrawn at its
 * logical size into a premultiplied ARGB bitmap, and its colour bytes are then copied out as
 * three-channel BGR.
 */
#include "bridge/ImageBridge.h"

#include <QPainter>

namespace cutivo {

QImage ImageBridge::CGImage(const QImage& picture) {
    if (picture.isNull()) {
        return {};
    }
    const QSizeF logical = picture.deviceIndependentSize();
    const QSize size(static_cast<int>(logical.width()), static_cast<int>(logical.height()));
    if (size.isEmpty()) {
        return {};
    }
    QImage bitmap(size, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    // Source mode writes the picture's pixels, alpha included, instead of blending them over the
    // transparent fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage source = picture;
    // With a ratio of 1, the copy's physical pixels are scaled into the logical rectangle, so a
    // 200x100 picture at ratio 2 becomes a 100x50 bitmap.
    source.setDevicePixelRatio(1.0);
    painter.drawImage(QRect(QPoint(0, 0), size), source);
    painter.end();
    return bitmap;
}

cv::Mat ImageBridge::CVMat(const QImage& picture) {
    const QImage bitmap = CGImage(picture);
    if (bitmap.isNull()) {
        return {};
    }
    // Premultiplied ARGB32 is one 32-bit word per pixel: blue, green, red, alpha in memory on
    // little-endian machines, the reverse on big-endian ones.
    const cv::Mat view(bitmap.height(), bitmap.width(), CV_8UC4,
                       const_cast<uchar*>(bitmap.constBits()),
                       static_cast<size_t>(bitmap.bytesPerLine()));
    // The result owns its own buffer, so it stays valid after bitmap and view go out of scope.
    cv::Mat matrix(view.rows, view.cols, CV_8UC3);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Each pair is a source channel and then a target channel. Little-endian bytes are B, G, R, A,
    // so the first three copy straight across; big-endian bytes are A, R, G, B, so channels 3, 2
    // and 1 map to 0, 1 and 2.
    const int fromTo[] = {0, 0, 1, 1, 2, 2};
#else
    const int fromTo[] = {3, 0, 2, 1, 1, 2};
#endif
    cv::mixChannels(&view, 1, &matrix, 1, fromTo, 3);
    return matrix;
}

MoleDetectionMacWrapper::TupleArrays
ImageBridge::findMolesForImage(MoleDetectionMacWrapper& wrapper, const QImage& reference,
                               const QImage& moving) {
    return wrapper.findMolesForImage(CVMat(reference), CVMat(moving));
}

} // namespace cutivo
