#include "engine/HistogramMedian.h"

#include <algorithm>
#include <bit>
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
// coarse bin a with a fine bin below i. Then comes the column's size, its count below bin 16.
constexpr int kFine = kBins;
constexpr int kSize = kBins + kBins * kBins;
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

// The 16 counts of a whole kernel (at most 127 * 127 each), in two registers.
struct KernelCounts {
    cv::v_uint16x8 low = cv::v_setzero_u16();
    cv::v_uint16x8 high = cv::v_setzero_u16();

    void add(const cv::v_uint8x16& counts) {
        cv::v_uint16x8 a;
        cv::v_uint16x8 b;
        cv::v_expand(counts, a, b);
        low += a;
        high += b;
    }

    // Sums the 16 counts at `offset` of `diameter` columns from `first` on. A column holds at
    // most `diameter` levels, so that many columns at a time are added in bytes first.
    static KernelCounts ofColumns(const std::uint8_t* first, int diameter, int offset) {
        const int together = 255 / diameter;
        KernelCounts sum;
        for (int p = 0; p < diameter; p += together) {
            const int end = std::min(p + together, diameter);
            cv::v_uint8x16 part = cv::v_load(first + p * kColumnBytes + offset);
            for (int q = p + 1; q < end; ++q) {
                part += cv::v_load(first + q * kColumnBytes + offset);
            }
            sum.add(part);
        }
        return sum;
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

    void slide(const std::uint8_t* entering, const std::uint8_t* leaving) {
        // A column holds at most 127 levels, so the change fits a signed byte.
        const cv::v_int8x16 change =
            cv::v_reinterpret_as_s8(cv::v_sub_wrap(cv::v_load(entering), cv::v_load(leaving)));
        cv::v_int16x8 changeLow;
        cv::v_int16x8 changeHigh;
        cv::v_expand(change, changeLow, changeHigh);
        low = cv::v_reinterpret_as_u16(cv::v_add_wrap(cv::v_reinterpret_as_s16(low), changeLow));
        high = cv::v_reinterpret_as_u16(cv::v_add_wrap(cv::v_reinterpret_as_s16(high), changeHigh));
    }

    void store(std::uint16_t* lanes) const {
        cv::v_store(lanes, low);
        cv::v_store(lanes + kBins / 2, high);
    }
};

// The coarse bin holding a kernel's median, how many of the kernel's levels lie below that bin
// and below the next, and the kernel's fine counts in that bin.
struct MedianBin {
    int bin;
    int below;
    int belowNext;
    KernelCounts fine;

    int level(int half) const { return bin * kBins + fine.lastAtMost(half - below); }
    // Where a column keeps its count below the bin, below the next one, and its fine counts.
    int coarseAt() const { return bin; }
    int nextAt() const { return bin + 1 < kBins ? bin + 1 : kSize; }
    int fineAt() const { return kFine + bin * kBins; }
};

// Finds the median's bin of the kernel whose first column is `kernel` afresh.
MedianBin solveKernel(const std::uint8_t* kernel, int diameter, int half) {
    const KernelCounts coarse = KernelCounts::ofColumns(kernel, diameter, 0);
    std::uint16_t coarseCounts[kBins];
    coarse.store(coarseCounts);
    MedianBin found{};
    found.bin = coarse.lastAtMost(half);
    found.below = coarseCounts[found.bin];
    found.belowNext = found.bin + 1 < kBins ? coarseCounts[found.bin + 1] : diameter * diameter;
    found.fine = KernelCounts::ofColumns(kernel, diameter, found.fineAt());
    return found;
}

// The medians of one row of kernels, `width` of them from the columns' counts on. From one
// kernel to the next, the counts below the median's bin and below the next bin and the fine
// counts in the bin follow from the columns entering and leaving; the bin is looked for again
// only when the median left it.
void medianRow(const std::uint8_t* columns, int width, int diameter, uchar* medians, int stride) {
    const int half = diameter * diameter / 2;
    MedianBin median = solveKernel(columns, diameter, half);
    int coarseAt = median.coarseAt();
    int nextAt = median.nextAt();
    int fineAt = median.fineAt();
    medians[0] = static_cast<uchar>(median.level(half));
    for (int x = 1; x < width; ++x) {
        const std::uint8_t* leaving = columns + (x - 1) * kColumnBytes;
        const std::uint8_t* entering = leaving + diameter * kColumnBytes;
        median.below += entering[coarseAt] - leaving[coarseAt];
        median.belowNext += entering[nextAt] - leaving[nextAt];
        median.fine.slide(entering + fineAt, leaving + fineAt);
        if (median.below > half || median.belowNext <= half) [[unlikely]] {
            median = solveKernel(leaving + kColumnBytes, diameter, half);
            coarseAt = median.coarseAt();
            nextAt = median.nextAt();
            fineAt = median.fineAt();
        }
        medians[x * stride] = static_cast<uchar>(median.level(half));
    }
}

// Table rows and fine groups are 16 bytes apart: a level's high four bits, kept in place, are
// the byte offset of both its coarse bin's table row and its fine group.
const std::uint8_t* aboveRow(int offset) {
    return &kAbove.rows[0][0] + offset;
}

void countIn(std::uint8_t* column, int level) {
    const int high = level & 0xF0;
    cv::v_store(column, cv::v_load(column) + cv::v_load(aboveRow(high)));
    std::uint8_t* fine = column + kFine + high;
    cv::v_store(fine, cv::v_load(fine) + cv::v_load(aboveRow((level & 15) << 4)));
}

void replace(std::uint8_t* column, int leaving, int entering) {
    const int leavingHigh = leaving & 0xF0;
    const int enteringHigh = entering & 0xF0;
    cv::v_store(column, cv::v_load(column) + cv::v_load(aboveRow(enteringHigh)) -
                            cv::v_load(aboveRow(leavingHigh)));
    std::uint8_t* out = column + kFine + leavingHigh;
    cv::v_store(out, cv::v_load(out) - cv::v_load(aboveRow((leaving & 15) << 4)));
    std::uint8_t* in = column + kFine + enteringHigh;
    cv::v_store(in, cv::v_load(in) + cv::v_load(aboveRow((entering & 15) << 4)));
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
            std::uint8_t* column = counts;
            for (const int offset : offsets) {
                replace(column, leaving[offset], entering[offset]);
                column += kColumnBytes;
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
