#include "bridge/ImageBridge.h"

#include <QPainter>
#include <opencv2/imgproc.hpp>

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
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage source = picture;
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
    // Premultiplied ARGB32 lies in memory as blue, green, red, alpha on little-endian machines.
    const cv::Mat view(bitmap.height(), bitmap.width(), CV_8UC4,
                       const_cast<uchar*>(bitmap.constBits()),
                       static_cast<size_t>(bitmap.bytesPerLine()));
    cv::Mat matrix;
    cv::cvtColor(view, matrix, cv::COLOR_BGRA2BGR);
    return matrix;
}

MoleDetectionMacWrapper::TupleArrays
ImageBridge::findMolesForImage(MoleDetectionMacWrapper& wrapper, const QImage& reference,
                               const QImage& moving) {
    return wrapper.findMolesForImage(CVMat(reference), CVMat(moving));
}

} // namespace cutivo
