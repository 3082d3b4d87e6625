#pragma once

#include <QImage>
#include <opencv2/core.hpp>

#include "engine/MoleDetectionMacWrapper.h"

namespace cutivo {

// The seam between the application's pictures and the mole engine's matrices.
class ImageBridge {
public:
    // The picture rendered at its logical size as 8-bit premultiplied ARGB; null for a null
    // picture.
    static QImage CGImage(const QImage& picture);
    // 8-bit blue-green-red matrix of the picture's logical size (fractional sizes truncated);
    // alpha is dropped after premultiplication. Empty for a null picture.
    static cv::Mat CVMat(const QImage& picture);
    // Runs the wrapper on two pictures: reference first, moving second.
    static MoleDetectionMacWrapper::TupleArrays findMolesForImage(MoleDetectionMacWrapper& wrapper,
                                                                  const QImage& reference,
                                                                  const QImage& moving);
};

} // namespace cutivo
