#pragma once

#include <opencv2/core.hpp>

namespace cutivo {

// cv::medianBlur of an 8-bit image (1 to 4 channels, odd kernel size) worked out for one
// rectangle of it: every pixel of `target` gets the median of the kernel around it, the image's
// edge pixels repeated beyond its edges, exactly as the whole image's cv::medianBlur gives.
// Column histograms hold running counts in two levels of 16 bins (a grey level's high and low
// four bits), so a pixel costs the same whatever the kernel size.
class HistogramMedian {
public:
    // Largest kernel the histograms serve; larger ones go to cv::medianBlur on a copy.
    static constexpr int kLargestKernel = 127;

    // Writes the median over `target` (clipped to the image) into `out`, made with the image's
    // type and the clipped target's size unless it has them; `out` must not share the image's
    // pixels.
    static void apply(const cv::Mat& image, int kernelSize, const cv::Rect& target, cv::Mat& out);

private:
    static void medianOfChannel(const cv::Mat& image, int channel, int radius,
                                const cv::Rect& target, cv::Mat& out);
    static void byCopy(const cv::Mat& image, int kernelSize, const cv::Rect& target, cv::Mat& out);
};

} // namespace cutivo
