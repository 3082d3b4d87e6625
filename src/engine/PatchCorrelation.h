#pragma once

#include <opencv2/core.hpp>

namespace cutivo {

// An 8-bit single-channel patch prepared once for normalised cross-correlation (no mean removed)
// against patches of the same size: its spectrum, its sum of squares and its norm. Correlating two
// prepared patches follows cv::matchTemplate's own steps for TM_CCORR_NORMED (the same
// single-precision transforms, a one-row inverse, the normalisation in double), so the value is the
// one cv::matchTemplate gives for the pair, bit for bit, while each patch is transformed only once
// however many patches it is compared with.
class PatchCorrelation {
public:
    PatchCorrelation() = default;
    // `patch` must be CV_8UC1 and not empty.
    explicit PatchCorrelation(const cv::Mat& patch);

    // cv::matchTemplate(image, templ, result, TM_CCORR_NORMED) for an image patch and a template
    // of the same size: result.at<float>(0, 0). Patches of different sizes give 0.
    static float correlate(const PatchCorrelation& image, const PatchCorrelation& templ);

    // The same correlation worked out exactly, from integer sums with one rounding at the end,
    // at a small fraction of the cost. correlate() differs from it by the single-precision
    // transforms' rounding only, far less than kEstimateReach; patches of different sizes or a
    // missing patch give 0, as correlate() does.
    static double estimate(const PatchCorrelation& image, const PatchCorrelation& templ);
    static constexpr double kEstimateReach = 1e-3;

    bool empty() const { return spectrum_.empty(); }
    cv::Size size() const { return size_; }

private:
    cv::Size size_;
    cv::Mat spectrum_;
    cv::Mat pixels_;
    double sumOfSquares_ = 0.0; // as an image: the window's sum of squares
    double norm_ = 0.0;         // as a template: the norm matchTemplate derives from its moments
};

} // namespace cutivo
