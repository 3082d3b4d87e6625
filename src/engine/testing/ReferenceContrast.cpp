/*
 * Recomputes two per-mole measurements directly on full-size masks, as a reference for comparison.
 * literalContrast compares the mean grey inside an eroded contour with the mean of the non-zero
 * grey pixels around it in a window. literalMoleMeasure gives the size of a contour's minimum-area
 * rectangle and the mean colour under the contour or, failing that, under an ellipse.
 */
#include "engine/testing/ReferenceContrast.h"

#include <limits>

#include <opencv2/imgproc.hpp>

namespace cutivo {

MoleDetector::ContourContrast ReferenceContrast::literalContrast(const Contour& contour,
                                                                 const cv::Mat& grey,
                                                                 cv::Point2f centre) {
    cv::Mat blob = cv::Mat::zeros(grey.size(), CV_8UC1);
    cv::drawContours(blob, ContourList{contour}, 0, cv::Scalar(255), -1, cv::LINE_8);
    // Uses the engine's own erosion kernel so the inner region has the same shape as in the
    // engine's measurement.
    cv::erode(blob, blob, MoleDetector::blobErosionKernel(), cv::Point(-1, -1), 1,
              cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    cv::Mat inside;
    cv::bitwise_and(grey, blob, inside);
    cv::Mat outside;
    // grey AND NOT(grey-inside) zeroes exactly the blob pixels, since g & ~g is 0, and keeps grey
    // elsewhere. The later count of non-zero pixels therefore leaves out the blob.
    cv::bitwise_and(grey, ~inside, outside);

    MoleDetector::ContourContrast contrast;
    contrast.insideGrey = cv::sum(inside)[0] / static_cast<double>(cv::countNonZero(inside));
    // Stays NaN when no surroundings window is returned. Any comparison made with it is then
    // false.
    contrast.around = std::numeric_limits<double>::quiet_NaN();
    if (const auto window = MoleDetector::surroundingsWindow(centre, grey)) {
        const cv::Mat around = outside(*window);
        contrast.around = cv::sum(around)[0] / static_cast<double>(cv::countNonZero(around));
    }
    return contrast;
}

MoleMatching::MoleMeasure ReferenceContrast::literalMoleMeasure(const Contour& contour,
                                                                const cv::RotatedRect& box,
                                                                const cv::Mat& image) {
    MoleMatching::MoleMeasure result;
    cv::Mat mask = cv::Mat::zeros(image.size(), CV_8UC1);
    // With no contour, only the colour is measured, under the filled ellipse of the box; area and
    // diameter keep their defaults.
    if (contour.empty()) {
        cv::ellipse(mask, box, cv::Scalar(255), -1, cv::LINE_8);
    } else {
        // Area is the rectangle's width times height, not the contour's enclosed area, and
        // diameter is the rectangle's longer side.
        const cv::RotatedRect r = cv::minAreaRect(contour);
        result.area = static_cast<double>(r.size.width * r.size.height);
        result.diameter = std::max(r.size.width, r.size.height);
        cv::drawContours(mask, ContourList{contour}, 0, cv::Scalar(255), -1, cv::LINE_8);
    }
    result.colour = cv::mean(image, mask);
    return result;
}

} // namespace cutivo
