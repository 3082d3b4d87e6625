#pragma once

#include <optional>

#include <opencv2/core.hpp>

#include "engine/Matching.h"
#include "engine/MoleDetection.h"
#include "engine/TiledMedian.h"

namespace cutivo {

// Finds moles in one photograph (or one small window of it).
class MoleDetector {
public:
    // Grey level inside a candidate contour and of its 20x20 surroundings.
    struct ContourContrast {
        double insideGrey = 0.0;
        double around = 0.0;
    };
    // Measures one candidate contour on the untouched grey image; `centre` is the centre of its
    // minimum-area rectangle.
    using ContrastMeasure = ContourContrast (*)(const Contour& contour, const cv::Mat& grey,
                                                cv::Point2f centre);

    // Unsharp masking followed by a light blur; same size and type.
    static cv::Mat preprocessImage(const cv::Mat& image);
    // 255 on the photographed body, 0 elsewhere.
    static cv::Mat makeBodyMask(const cv::Mat& image);
    // The most frequent grey level of a single-column 8-bit matrix (under the mask when given).
    static int dominantGrey(const cv::Mat& column, const cv::Mat& mask = cv::Mat());
    // Fills `detection` and `contours` (best first); returns the body mask, empty for windows of
    // at most 30 rows.
    static cv::Mat detectMoles(const cv::Mat& image, MoleDetection& detection,
                               ContourList& contours, ContrastMeasure measure = &windowedContrast);
    // Orders the contours by score (bigger and darker first) and fills `sorted_scores`.
    static ContourList rankMoles(MoleDetection& detection, const ContourList& contours,
                                 const std::vector<float>& areas,
                                 const std::vector<float>& insideGreys);
    // The rectangle clamped into the image; nothing when it ends up empty.
    static std::optional<cv::Rect> clipRect(cv::Rect rect, const cv::Mat& image);

    // Contrast computed on a small window around the contour only.
    static ContourContrast windowedContrast(const Contour& contour, const cv::Mat& grey,
                                            cv::Point2f centre);
    // The 20x20 surroundings window of a candidate centred at `centre`.
    static std::optional<cv::Rect> surroundingsWindow(cv::Point2f centre, const cv::Mat& grey);
    // The 2x2 elliptical element that trims a candidate's blob before measuring it.
    static cv::Mat blobErosionKernel();

    // Windows of at most this many rows are processed without body mask.
    static constexpr int kWindowRows = 30;

private:
    static bool hasMoleShape(const Contour& contour, const cv::Mat& grey, double area,
                             cv::Point2f& centre);
    static void fillSkin(cv::Mat& grey, int skinLevel);
    // The body mask's median tiles where a pixel could be pure white (255 in every channel).
    static std::vector<int> tilesThatMayTurnWhite(const cv::Mat& image, const TiledMedian& smooth);
    // The tiles a rough, quarter-size flood from `seed` meets: a guess that saves rounds.
    static std::vector<int> roughBodyTiles(const cv::Mat& image, const TiledMedian& smooth,
                                           cv::Point seed);
    // The median painted white by the flood from `seed`, exactly as on the whole image's median;
    // computes the tiles the flood needs.
    static cv::Mat floodBody(TiledMedian& smooth, cv::Point seed);
    static void removeHoleBoundaries(MoleDetection& detection, ContourList& ranked,
                                     const ContourList& all, const std::vector<cv::Vec4i>& tree);
};

} // namespace cutivo
