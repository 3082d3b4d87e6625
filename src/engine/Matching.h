#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace cutivo {

using PointList = std::vector<cv::Point2f>;
using Contour = std::vector<cv::Point>;
using ContourList = std::vector<Contour>;

// The analysis engine as the application sees it: two photographs in, landmark positions out.
class Matching {
public:
    Matching() = default;
    Matching(const cv::Mat& reference, const cv::Mat& moving)
        : refImage(reference)
        , movingImage(moving) {}

    // Detects and pairs the moles of both processed images; fills the four lists.
    virtual int matchMoles(PointList& matchedRef, PointList& matchedMov, PointList& unmatchedRef,
                           PointList& unmatchedMov) = 0;
    // Fills the missing side (-1, -1) of a point pair through the landmark spline.
    virtual void transferPoint(float& x1, float& y1, float& x2, float& y2) = 0;
    virtual cv::Mat preprocessImage(const cv::Mat& image) = 0;
    // Warps three images in place through the landmark spline; 1 when done, -1 otherwise.
    virtual int warpImages(cv::Mat& img1, cv::Mat& img2, cv::Mat& img3) = 0;

    cv::Mat refImage;
    cv::Mat movingImage;
    cv::Mat refImageProcessed;
    cv::Mat movingImageProcessed;
    std::vector<float> xRefLandmarks;
    std::vector<float> yRefLandmarks;
    std::vector<float> xMovLandmarks;
    std::vector<float> yMovLandmarks;

protected:
    ~Matching() = default;
    Matching(const Matching&) = default;
    Matching& operator=(const Matching&) = default;
};

} // namespace cutivo
