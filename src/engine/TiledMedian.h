#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace cutivo {

// cv::medianBlur of an 8-bit image (odd kernel size) worked out tile by tile, only for the tiles
// asked for. Each tile is computed from its own pixels plus half a kernel of the image around
// it, so every computed pixel equals the whole image's median; pixels of tiles not computed
// hold 0.
class TiledMedian {
public:
    TiledMedian(const cv::Mat& image, int kernelSize, cv::Size tileSize);

    // Computes every tile meeting `area` (clipped to the image) that is not computed yet.
    void require(const cv::Rect& area);
    // Computes the listed tiles (indices into tileRect) that are not computed yet.
    void requireTiles(const std::vector<int>& tiles);

    int tileCount() const { return tileColumns_ * tileRows_; }
    cv::Rect tileRect(int tile) const;
    bool computed(int tile) const { return computed_[static_cast<size_t>(tile)] != 0; }
    // Indices of the tiles meeting `area`.
    std::vector<int> tilesMeeting(const cv::Rect& area) const;
    // The median where computed, 0 elsewhere.
    const cv::Mat& values() const { return values_; }

private:
    void computeRun(int tileRow, int firstColumn, int endColumn);

    cv::Mat image_;
    int kernelSize_;
    cv::Size tileSize_;
    int tileColumns_;
    int tileRows_;
    std::vector<unsigned char> computed_;
    cv::Mat values_;
};

} // namespace cutivo
