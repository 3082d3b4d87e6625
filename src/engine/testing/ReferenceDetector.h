#pragma once

#include <opencv2/core.hpp>

#include "engine/Matching.h"
#include "engine/MoleDetection.h"

namespace cutivo {

// The mole detector written out step by step the plain way, on full-size images, sharing no
// code with the engine's optimised detector; the two must agree exactly.
class ReferenceDetector {
public:
    static cv::Mat detectMoles(const cv::Mat& image, MoleDetection& detection,
                               ContourList& contours);
    static cv::Mat makeBodyMask(const cv::Mat& image);

private:
    static int mostFrequentGrey(const cv::Mat& column, const cv::Mat& mask);
    static bool clip(cv::Rect& rect, int cols, int rows);
    static ContourList rank(MoleDetection& detection, const ContourList& contours,
                            const std::vector<float>& areas, const std::vector<float>& greys);
};

} // namespace cutivo
