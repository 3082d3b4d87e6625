#pragma once

#include "engine/MoleDetector.h"
#include "engine/MoleMatching.h"

namespace cutivo {

// Per-mole measurements computed the plain way, on full-size images; the windowed versions
// must give the same numbers.
class ReferenceContrast {
public:
    static MoleDetector::ContourContrast literalContrast(const Contour& contour,
                                                         const cv::Mat& grey, cv::Point2f centre);
    static MoleMatching::MoleMeasure
    literalMoleMeasure(const Contour& contour, const cv::RotatedRect& box, const cv::Mat& image);
};

} // namespace cutivo
