/*
 * Median filtering worked out lazily, tile by tile. The constructor sets up a zeroed result image
 * and one computed flag per tile. require and requireTiles turn a requested area or tile list into
 * tiles not yet computed, group neighbouring ones of a row into runs, and fill each run's
 * rectangle of values_ through HistogramMedian, with runs spread over parallel workers. Flags only
 * ever change from 0 to 1, so a tile is computed at most once.
 */
#include "engine/TiledMedian.h"

#include <algorithm>

#include <opencv2/core/utility.hpp>

#include "engine/HistogramMedian.h"

namespace cutivo {

// Tile sizes below 1 become 1. The grid counts round up: a 100-pixel-wide image in 32-pixel tiles
// has (100 + 31) / 32 = 4 columns, the last only 4 pixels wide. Copying the cv::Mat header shares
// the caller's pixels rather than duplicating them.
TiledMedian::TiledMedian(const cv::Mat& image, int kernelSize, cv::Size tileSize)
    : image_(image)
    , kernelSize_(kernelSize)
    , tileSize_(std::max(1, tileSize.width), std::max(1, tileSize.height))
    , tileColumns_((image.cols + tileSize_.width - 1) / tileSize_.width)
    , tileRows_((image.rows + tileSize_.height - 1) / tileSize_.height)
    , computed_(static_cast<size_t>(tileColumns_ * tileRows_), 0)
    , values_(cv::Mat::zeros(image.size(), image.type())) {}

// Tiles are numbered row by row, so with 4 columns tile 5 is row 1, column 1. The intersection
// trims tiles of the last column and row to the image edge.
cv::Rect TiledMedian::tileRect(int tile) const {
    const int column = tile % tileColumns_;
    const int row = tile / tileColumns_;
    return cv::Rect(column * tileSize_.width, row * tileSize_.height, tileSize_.width,
                    tileSize_.height) &
           cv::Rect(0, 0, image_.cols, image_.rows);
}

std::vector<int> TiledMedian::tilesMeeting(const cv::Rect& area) const {
    std::vector<int> tiles;
    const cv::Rect clipped = area & cv::Rect(0, 0, image_.cols, image_.rows);
    // An area lying wholly outside the image meets no tile.
    if (clipped.empty()) {
        return tiles;
    }
    const int firstColumn = clipped.x / tileSize_.width;
    // Both end indices come from the area's last pixel, inclusive. An area at x = 30 that is 10
    // wide reaches pixel 39, so with 32-pixel tiles it covers columns 0 and 1.
    const int lastColumn = (clipped.x + clipped.width - 1) / tileSize_.width;
    const int firstRow = clipped.y / tileSize_.height;
    const int lastRow = (clipped.y + clipped.height - 1) / tileSize_.height;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            tiles.push_back(row * tileColumns_ + column);
        }
    }
    return tiles;
}

void TiledMedian::require(const cv::Rect& area) {
    requireTiles(tilesMeeting(area));
}

void TiledMedian::requireTiles(const std::vector<int>& tiles) {
    // Marking one flag per tile drops duplicates, out-of-range indices and tiles already computed.
    std::vector<unsigned char> wanted(computed_.size(), 0);
    for (const int tile : tiles) {
        if (tile >= 0 && tile < tileCount() && !computed(tile)) {
            wanted[static_cast<size_t>(tile)] = 1;
        }
    }
    // Neighbouring tiles of a row are computed together: their shared margins are read once.
    struct Run {
        int row;
        int first;
        int end;
    };
    std::vector<Run> runs;
    for (int row = 0; row < tileRows_; ++row) {
        // With wanted columns 1, 2 and 4 in a row, this yields the runs [1, 3) and [4, 5).
        for (int column = 0; column < tileColumns_;) {
            if (!wanted[static_cast<size_t>(row * tileColumns_ + column)]) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < tileColumns_ &&
                   wanted[static_cast<size_t>(row * tileColumns_ + column)]) {
                ++column;
            }
            runs.push_back({row, first, column});
        }
    }
    // Runs cover disjoint rectangles of values_, so the parallel workers write different pixels.
    cv::parallel_for_(cv::Range(0, static_cast<int>(runs.size())), [&](const cv::Range& range) {
        for (int k = range.start; k < range.end; ++k) {
            computeRun(runs[k].row, runs[k].first, runs[k].end);
        }
    });
    // Flags are set only after every run has finished, and outside the parallel loop.
    for (const Run& run : runs) {
        for (int column = run.first; column < run.end; ++column) {
            computed_[static_cast<size_t>(run.row * tileColumns_ + column)] = 1;
        }
    }
}

void TiledMedian::computeRun(int tileRow, int firstColumn, int endColumn) {
    const cv::Rect whole(0, 0, image_.cols, image_.rows);
    // A run's width is a whole number of tiles. Clipping to the image trims a run that ends at the
    // right or bottom edge.
    const cv::Rect target =
        cv::Rect(firstColumn * tileSize_.width, tileRow * tileSize_.height,
                 (endColumn - firstColumn) * tileSize_.width, tileSize_.height) &
        whole;
    // A header over values_'s pixels inside target, not a copy.
    cv::Mat median = values_(target);
    HistogramMedian::apply(image_, kernelSize_, target, median);
}

} // namespace cutivo
