#include "engine/PatchCorrelation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include <opencv2/core/hal/hal.hpp>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

namespace cutivo {

namespace {

// The transform size cv::matchTemplate picks for a single-position result.
cv::Size transformSize(cv::Size patch) {
    return {std::max(cv::getOptimalDFTSize(patch.width), 2), cv::getOptimalDFTSize(patch.height)};
}

// The inverse transform of a spectrum, in place, computing its first row only (one position).
// The transform's set-up (factors, twiddles) is made once per thread and size, not per call.
void inverseFirstRow(cv::Mat& spectrum) {
    thread_local cv::Size plannedSize;
    thread_local cv::Ptr<cv::hal::DFT2D> inverse;
    if (!inverse || plannedSize != spectrum.size()) {
        inverse = cv::hal::DFT2D::create(
            spectrum.cols, spectrum.rows, CV_32F, 1, 1,
            CV_HAL_DFT_IS_INPLACE | CV_HAL_DFT_INVERSE | CV_HAL_DFT_SCALE, 1);
        plannedSize = spectrum.size();
    }
    inverse->apply(spectrum.data, spectrum.step, spectrum.data, spectrum.step);
}

} // namespace

PatchCorrelation::PatchCorrelation(const cv::Mat& patch) {
    CV_Assert(patch.type() == CV_8UC1 && !patch.empty());
    size_ = patch.size();
    pixels_ = patch.clone();
    // Zero-padded to the transform size; only the patch's rows hold values.
    spectrum_ = cv::Mat::zeros(transformSize(size_), CV_32F);
    patch.convertTo(spectrum_(cv::Rect(cv::Point(), size_)), CV_32F);
    const cv::Ptr<cv::hal::DFT2D> forward = cv::hal::DFT2D::create(
        spectrum_.cols, spectrum_.rows, CV_32F, 1, 1, CV_HAL_DFT_IS_INPLACE, size_.height);
    forward->apply(spectrum_.data, spectrum_.step, spectrum_.data, spectrum_.step);

    // The window sum of squares comes from an integral image in double: exact for 8-bit pixels.
    cv::Mat sums;
    cv::Mat squares;
    cv::integral(patch, sums, squares, CV_64F);
    sumOfSquares_ = squares.at<double>(size_.height, size_.width);

    cv::Scalar mean;
    cv::Scalar deviation;
    cv::meanStdDev(patch, mean, deviation);
    const double invArea = 1.0 / (static_cast<double>(size_.height) * size_.width);
    double sum2 = 0.0;
    for (int k = 0; k < 4; ++k) {
        sum2 += deviation[k] * deviation[k];
    }
    for (int k = 0; k < 4; ++k) {
        sum2 += mean[k] * mean[k];
    }
    norm_ = std::sqrt(sum2) / std::sqrt(invArea);
}

float PatchCorrelation::correlate(const PatchCorrelation& image, const PatchCorrelation& templ) {
    if (image.empty() || templ.empty() || image.size_ != templ.size_) {
        return 0.0f;
    }
    cv::Mat product;
    cv::mulSpectrums(image.spectrum_, templ.spectrum_, product, 0, true);
    inverseFirstRow(product);
    double num = product.at<float>(0, 0);

    const double windowSum2 = image.sumOfSquares_;
    const double diff2 = std::max(windowSum2, 0.0);
    const double t = diff2 <= std::min(0.5, 10 * FLT_EPSILON * windowSum2)
                         ? 0.0
                         : std::sqrt(diff2) * templ.norm_;
    if (std::fabs(num) < t) {
        num /= t;
    } else if (std::fabs(num) < t * 1.125) {
        num = num > 0 ? 1 : -1;
    } else {
        num = 0;
    }
    return static_cast<float>(num);
}

double PatchCorrelation::estimate(const PatchCorrelation& image, const PatchCorrelation& templ) {
    if (image.empty() || templ.empty() || image.size_ != templ.size_ ||
        image.sumOfSquares_ == 0.0 || templ.sumOfSquares_ == 0.0) {
        return 0.0;
    }
    // Exact: at most 255 * 255 per pixel, summed in 32-bit lanes over at most 32768 pixels at a
    // time. The prepared pixels are continuous copies.
    constexpr int kRun = 32768;
    const uchar* a = image.pixels_.ptr<uchar>();
    const uchar* b = templ.pixels_.ptr<uchar>();
    const int count = image.size_.area();
    std::int64_t products = 0;
    for (int start = 0; start < count; start += kRun) {
        const int end = std::min(start + kRun, count);
        int x = start;
        cv::v_int32x4 lanes = cv::v_setzero_s32();
        for (; x + 16 <= end; x += 16) {
            cv::v_uint16x8 aLow;
            cv::v_uint16x8 aHigh;
            cv::v_uint16x8 bLow;
            cv::v_uint16x8 bHigh;
            cv::v_expand(cv::v_load(a + x), aLow, aHigh);
            cv::v_expand(cv::v_load(b + x), bLow, bHigh);
            lanes += cv::v_dotprod(cv::v_reinterpret_as_s16(aLow), cv::v_reinterpret_as_s16(bLow));
            lanes +=
                cv::v_dotprod(cv::v_reinterpret_as_s16(aHigh), cv::v_reinterpret_as_s16(bHigh));
        }
        std::int32_t run = cv::v_reduce_sum(lanes);
        for (; x < end; ++x) {
            run += static_cast<std::int32_t>(a[x]) * b[x];
        }
        products += run;
    }
    return static_cast<double>(products) / std::sqrt(image.sumOfSquares_ * templ.sumOfSquares_);
}

} // namespace cutivo
