#include "engine/HistogramMedian.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <vector>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

namespace cutivo {

namespace {

// A grey level is split into a coarse bin (its high four bits) and a fine bin (its low four).
constexpr int kBins = 16;
// One column's counts: 16 coarse ones, then 16 fine ones for each coarse bin. Coarse count i is
// how many of the column's levels lie in coarse bins below i; fine count (a, i) how many lie in
// coarse bin a with a fine bin below i. Then come the column's size (the count below level 256)
// and a 0, so that every level 0..256 has its two counts.
constexpr int kFine = kBins;
constexpr int kSize = kBins + kBins * kBins;
constexpr int kZero = kSize + 1;
constexpr int kColumnBytes = kSize + kBins;

struct AboveTable {
    alignas(16) std::uint8_t rows[kBins][kBins];
};

// Row b holds 1 in every bin above b: what a level in bin b adds to the counts "below bin i".
constexpr AboveTable makeAboveTable() {
    AboveTable table{};
    for (int bin = 0; bin < kBins; ++bin) {
        for (int i = 0; i < kBins; ++i) {
            table.rows[bin][i] = i > bin ? 1 : 0;
        }
    }
    return table;
}

constexpr AboveTable kAbove = makeAboveTable();

// The two counts of a column that add up to how many of its levels lie below `level`.
struct BelowAt {
    int coarse;
    int fine;

    static BelowAt level(int level) {
        if (level > 255) {
            return {kSize, kZero};
        }
        return {level >> 4, kFine + (level >> 4) * kBins + (level & 15)};
    }

    int in(const std::uint8_t* column) const { return column[coarse] + column[fine]; }
};

// The 16 counts of a whole kernel (at most 127 * 127 each), in two registers.
struct KernelCounts {
    cv::v_uint16x8 low = cv::v_setzero_u16();
    cv::v_uint16x8 high = cv::v_setzero_u16();

    void add(const std::uint8_t* column) {
        cv::v_uint16x8 a;
        cv::v_uint16x8 b;
        cv::v_expand(cv::v_load(column), a, b);
        low += a;
        high += b;
    }

    // The last bin below which at most `limit` levels lie (counts only grow along the bins,
    // and bin 0 has none below it).
    int lastAtMost(int limit) const {
        const cv::v_int16x8 bound = cv::v_setall_s16(static_cast<short>(limit));
        const cv::v_int16x8 overLow = cv::v_reinterpret_as_s16(low) > bound;
        const cv::v_int16x8 overHigh = cv::v_reinterpret_as_s16(high) > bound;
        const unsigned over =
            static_cast<unsigned>(cv::v_signmask(cv::v_pack(overLow, overHigh))) | (1u << kBins);
        return std::countr_zero(over) - 1;
    }

    int at(int bin) const {
        alignas(16) std::uint16_t lanes[kBins];
        cv::v_store_aligned(lanes, low);
        cv::v_store_aligned(lanes + kBins / 2, high);
        return lanes[bin];
    }
};

// How many levels of the kernel whose first column is `first` lie below `level`.
int kernelBelow(const std::uint8_t* first, int diameter, int level) {
    const BelowAt at = BelowAt::level(level);
    int count = 0;
    for (int p = 0; p < diameter; ++p) {
        count += at.in(first + p * kColumnBytes);
    }
    return count;
}

// The median of a kernel with the counts of the levels below it and up to it.
struct KernelMedian {
    int level;
    int below;
    int upTo;
};

// Works the median of the kernel whose first column is `first` out afresh, bin by bin.
KernelMedian solveKernel(const std::uint8_t* first, int diameter, int half) {
    KernelCounts coarse;
    for (int p = 0; p < diameter; ++p) {
        coarse.add(first + p * kColumnBytes);
    }
    const int bin = coarse.lastAtMost(half);
    const int belowBin = coarse.at(bin);
    KernelCounts fine;
    for (int p = 0; p < diameter; ++p) {
        fine.add(first + p * kColumnBytes + kFine + bin * kBins);
    }
    const int step = fine.lastAtMost(half - belowBin);
    const int level = bin * kBins + step;
    return {level, belowBin + fine.at(step), kernelBelow(first, diameter, level + 1)};
}

// The medians of one row of kernels, `width` of them from the columns' counts on: each follows
// from the last by the counts of the column entering and the one leaving, and is worked out
// afresh only when it moved by more than one level.
void medianRow(const std::uint8_t* columns, int width, int diameter, uchar* medians, int stride) {
    const int half = diameter * diameter / 2;
    KernelMedian median = solveKernel(columns, diameter, half);
    BelowAt at = BelowAt::level(median.level);
    BelowAt after = BelowAt::level(median.level + 1);
    medians[0] = static_cast<uchar>(median.level);
    for (int x = 1; x < width; ++x) {
        const std::uint8_t* first = columns + x * kColumnBytes;
        const std::uint8_t* leaving = first - kColumnBytes;
        const std::uint8_t* entering = first + (diameter - 1) * kColumnBytes;
        median.below += at.in(entering)-at.in(leaving);
        median.upTo += after.in(entering)-after.in(leaving);
        if (median.below > half || median.upTo <= half) [[unlikely]] {
            const int level = median.level;
            if (median.below > half) {
                const int lower = kernelBelow(first, diameter, level - 1);
                median = lower <= half ? KernelMedian{level - 1, lower, median.below}
                                       : solveKernel(first, diameter, half);
            } else {
                const int upper = kernelBelow(first, diameter, level + 2);
                median = upper > half ? KernelMedian{level + 1, median.upTo, upper}
                                      : solveKernel(first, diameter, half);
            }
            at = BelowAt::level(median.level);
            after = BelowAt::level(median.level + 1);
        }
        medians[x * stride] = static_cast<uchar>(median.level);
    }
}

void countIn(std::uint8_t* column, int level) {
    cv::v_store(column, cv::v_load(column) + cv::v_load(kAbove.rows[level >> 4]));
    std::uint8_t* fine = column + kFine + (level >> 4) * kBins;
    cv::v_store(fine, cv::v_load(fine) + cv::v_load(kAbove.rows[level & 15]));
}

void replace(std::uint8_t* column, int leaving, int entering) {
    cv::v_store(column, cv::v_load(column) + cv::v_load(kAbove.rows[entering >> 4]) -
                            cv::v_load(kAbove.rows[leaving >> 4]));
    std::uint8_t* out = column + kFine + (leaving >> 4) * kBins;
    cv::v_store(out, cv::v_load(out) - cv::v_load(kAbove.rows[leaving & 15]));
    std::uint8_t* in = column + kFine + (entering >> 4) * kBins;
    cv::v_store(in, cv::v_load(in) + cv::v_load(kAbove.rows[entering & 15]));
}

} // namespace

void HistogramMedian::apply(const cv::Mat& image, int kernelSize, const cv::Rect& target,
                            cv::Mat& out) {
    const cv::Rect clipped = target & cv::Rect(0, 0, image.cols, image.rows);
    out.create(clipped.size(), image.type());
    if (clipped.empty()) {
        return;
    }
    const bool served = image.depth() == CV_8U && image.channels() <= 4 && kernelSize > 0 &&
                        kernelSize % 2 == 1 && kernelSize <= kLargestKernel;
    if (!served) {
        byCopy(image, kernelSize, clipped, out);
        return;
    }
    for (int channel = 0; channel < image.channels(); ++channel) {
        medianOfChannel(image, channel, kernelSize / 2, clipped, out);
    }
}

void HistogramMedian::medianOfChannel(const cv::Mat& image, int channel, int radius,
                                      const cv::Rect& target, cv::Mat& out) {
    const int channels = image.channels();
    const int diameter = 2 * radius + 1;
    // Column p holds the image column target.x - radius + p, edge columns repeated beyond the
    // image; the kernel of target column x spans columns x .. x + 2 * radius.
    const int columns = target.width + 2 * radius;
    std::vector<int> offsets(static_cast<size_t>(columns));
    for (int p = 0; p < columns; ++p) {
        offsets[static_cast<size_t>(p)] =
            std::clamp(target.x - radius + p, 0, image.cols - 1) * channels + channel;
    }
    const auto row = [&image](int y) { return image.ptr<uchar>(std::clamp(y, 0, image.rows - 1)); };
    std::vector<std::uint8_t> storage(static_cast<size_t>(columns) * kColumnBytes, 0);
    std::uint8_t* const counts = storage.data();
    for (int p = 0; p < columns; ++p) {
        counts[p * kColumnBytes + kSize] = static_cast<std::uint8_t>(diameter);
    }
    // The columns start as the kernel of the row above the target, edge rows repeated.
    for (int y = target.y - radius - 1; y < target.y + radius; ++y) {
        const uchar* levels = row(y);
        for (int p = 0; p < columns; ++p) {
            countIn(counts + p * kColumnBytes, levels[offsets[static_cast<size_t>(p)]]);
        }
    }
    for (int y = target.y; y < target.y + target.height; ++y) {
        const uchar* leaving = row(y - radius - 1);
        const uchar* entering = row(y + radius);
        if (leaving != entering) {
            for (int p = 0; p < columns; ++p) {
                const int offset = offsets[static_cast<size_t>(p)];
                replace(counts + p * kColumnBytes, leaving[offset], entering[offset]);
            }
        }
        medianRow(counts, target.width, diameter, out.ptr<uchar>(y - target.y) + channel, channels);
    }
}

void HistogramMedian::byCopy(const cv::Mat& image, int kernelSize, const cv::Rect& target,
                             cv::Mat& out) {
    const int half = kernelSize / 2;
    const cv::Rect source = cv::Rect(target.x - half, target.y - half, target.width + 2 * half,
                                     target.height + 2 * half) &
                            cv::Rect(0, 0, image.cols, image.rows);
    // A copy of its own: the median sees the source's cut edges as image edges, and those
    // pixels lie beyond the target; at the image's own edges both see the same border.
    const cv::Mat piece = image(source).clone();
    cv::Mat result;
    cv::medianBlur(piece, result, kernelSize);
    result(target - source.tl()).copyTo(out);
}

} // namespace cutivo
