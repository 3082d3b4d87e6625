#pragma once

#include "engine/MoleDetector.h"

namespace cutivo {

// The detector's contour contrast computed the plain way, on full-size images; the windowed
// version must give the same numbers.
class ReferenceContrast {
public:
    static MoleDetector::ContourContrast literalContrast(const Contour& contour,
                                                         const cv::Mat& grey, cv::Point2f centre);
};

} // namespace cutivo
