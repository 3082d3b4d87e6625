/*
 * Finds moles in a BGR photograph through a sequence of whole-image steps. makeBodyMask
 * flood-fills the median-blurred image from a seed on the middle column whose grey is the most
 * common there. It keeps the outline with the most points and dilates it. detectMoles masks the
 * grey image with that body mask and flood-fills the skin from the middle column. Every pixel the
 * fill does not reach becomes a candidate, and candidates are filtered by shape and by darkness
 * against their surroundings. rank orders the survivors by size and darkness before inner contours
 * are dropped and centroids are reported as image fractions.
 */
#include "engine/testing/ReferenceDetector.h"

#include <algorithm>
#include <limits>

#include <opencv2/imgproc.hpp>

namespace cutivo {

// Builds a 256-bin histogram of the masked pixels, with an empty mask meaning all. The strict
// comparison makes ties go to the lowest grey level.
int ReferenceDetector::mostFrequentGrey(const cv::Mat& column, const cv::Mat& mask) {
    const int channels[] = {0};
    const int bins[] = {256};
    const float range[] = {0.0f, 256.0f};
    const float* ranges[] = {range};
    cv::Mat hist;
    cv::calcHist(&column, 1, channels, mask, hist, 1, bins, ranges, true, false);
    int best = 0;
    for (int i = 1; i < 256; ++i) {
        if (hist.at<float>(i) > hist.at<float>(best)) {
            best = i;
        }
    }
    return best;
}

// Clamps the rectangle into the image in place. It returns false when nothing of it is left
// inside, for example when x is -15 with width 10.
bool ReferenceDetector::clip(cv::Rect& rect, int cols, int rows) {
    if (rect.x < 0) {
        rect.x = 0;
    }
    if (rect.y < 0) {
        rect.y = 0;
    }
    if (rect.x > cols) {
        rect.x = cols;
    }
    if (rect.y > rows) {
        rect.y = rows;
    }
    if (rect.x + rect.width > cols) {
        rect.width = cols - rect.x;
    }
    if (rect.y + rect.height > rows) {
        rect.height = rows - rect.y;
    }
    return rect.width > 0 && rect.height > 0;
}

cv::Mat ReferenceDetector::makeBodyMask(const cv::Mat& image) {
    const int rows = image.rows;
    const int cols = image.cols;
    cv::Mat smooth;
    // A large median aperture flattens small dark spots such as moles and hairs, so the fill is
    // not blocked by them.
    cv::medianBlur(image, smooth, 19);
    cv::Mat grey;
    cv::cvtColor(smooth, grey, cv::COLOR_BGR2GRAY);
    // The strip is one pixel wide and covers the middle three fifths of the rows.
    const cv::Mat strip = grey(cv::Rect(cols / 2, rows / 5, 1, 3 * rows / 5));
    const int level = mostFrequentGrey(strip, cv::Mat());
    int seedY = -1;
    // Takes the first pixel from the top of the strip with the modal level as the seed. If none
    // matches, no fill is made and the mask comes only from pixels that were already pure white.
    for (int y = rows / 5; y <= 4 * rows / 5; ++y) {
        if (y < rows && grey.at<uchar>(y, cols / 2) == level) {
            seedY = y;
            break;
        }
    }
    if (seedY >= 0) {
        cv::Mat fillMask = cv::Mat::zeros(rows + 2, cols + 2, CV_8UC1);
        // Floating range of 1 per channel between neighbours, 8-connected, painting reached pixels
        // pure white. Pure white is what the next loop picks out.
        cv::floodFill(smooth, fillMask, cv::Point(cols / 2, seedY), cv::Scalar(255, 255, 255),
                      nullptr, cv::Scalar(1, 1, 1), cv::Scalar(1, 1, 1), 8 | (255 << 8));
    }
    cv::Mat mask = cv::Mat::zeros(rows, cols, CV_8UC1);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            const cv::Vec3b p = smooth.at<cv::Vec3b>(y, x);
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) {
                mask.at<uchar>(y, x) = 255;
            }
        }
    }
    ContourList outlines;
    cv::findContours(mask, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    size_t most = 0;
    int chosen = -1;
    for (size_t i = 0; i < outlines.size(); ++i) {
        // The outline chosen is the one with the most stored points under simple chain
        // approximation, which is not necessarily the largest area; the first outline is taken
        // when all tie.
        if (chosen < 0 || outlines[i].size() > most) {
            most = outlines[i].size();
            chosen = static_cast<int>(i);
        }
    }
    mask = cv::Mat::zeros(rows, cols, CV_8UC1);
    if (chosen >= 0) {
        cv::drawContours(mask, outlines, chosen, cv::Scalar(255), -1, cv::LINE_8);
    }
    // Dilating with a 15-pixel ellipse widens the mask by about 7 pixels all round.
    cv::morphologyEx(mask, mask, cv::MORPH_DILATE,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(15, 15)),
                     cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    return mask;
}

ContourList ReferenceDetector::rank(MoleDetection& detection, const ContourList& contours,
                                    const std::vector<float>& areas,
                                    const std::vector<float>& greys) {
    detection.sorted_scores.clear();
    // Copies are normalised so that the raw areas and greys are kept for the caller.
    std::vector<float> a = areas;
    std::vector<float> g = greys;
    if (!a.empty()) {
        cv::normalize(a, a, 0.0, 1.0, cv::NORM_MINMAX);
        cv::normalize(g, g, 0.0, 1.0, cv::NORM_MINMAX);
    }
    std::vector<std::pair<float, size_t>> order;
    for (size_t i = 0; i < contours.size(); ++i) {
        // Score example: the largest, lightest candidate gives 1.1·1 − 0.1·1 = 1.0, and the
        // smallest, darkest gives −0.1. Size dominates and darkness only breaks near-ties. The
        // areas and greys must have one entry per contour.
        order.emplace_back(1.1f * a[i] - 0.1f * g[i], i);
    }
    std::sort(order.begin(), order.end(),
              [](const auto& l, const auto& r) { return l.first > r.first; });
    ContourList ranked;
    for (const auto& entry : order) {
        detection.sorted_scores.push_back(entry.first);
        ranked.push_back(contours[entry.second]);
    }
    if (!detection.sorted_scores.empty()) {
        // After sorting, the scores are rescaled to 0 to 1, so the best-ranked contour always
        // scores 1 when there are several with different scores.
        cv::normalize(detection.sorted_scores, detection.sorted_scores, 0.0, 1.0, cv::NORM_MINMAX);
    }
    return ranked;
}

cv::Mat ReferenceDetector::detectMoles(const cv::Mat& image, MoleDetection& detection,
                                       ContourList& contours) {
    detection = MoleDetection{};
    contours.clear();
    const int rows = image.rows;
    const int cols = image.cols;
    // Images of 30 rows or fewer skip the body mask entirely and return an empty Mat.
    const bool whole = rows > 30;
    cv::Mat bodyMask;
    if (whole) {
        bodyMask = makeBodyMask(image);
    }
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    // The unmasked grey copy is kept for the contrast measurements, so pixels outside the body
    // still count towards a candidate's surroundings.
    const cv::Mat greyCopy = grey.clone();
    if (whole) {
        grey = grey & bodyMask;
    }
    cv::Mat column = grey.col(cols / 2).clone();
    // The skin level is taken only from body pixels of the middle column, so the background does
    // not win the histogram.
    const int skin = whole ? mostFrequentGrey(column, bodyMask.col(cols / 2).clone())
                           : mostFrequentGrey(column, cv::Mat());
    for (int y = 0; y < rows; ++y) {
        if (grey.at<uchar>(y, cols / 2) == skin) {
            cv::Mat fillMask = cv::Mat::zeros(rows + 2, cols + 2, CV_8UC1);
            // Floating-range fill, 3 darker and 5 lighter per step, painting 255. Pixels the skin
            // fill cannot reach, dark spots and masked-out zero pixels alike, become candidates.
            cv::floodFill(grey, fillMask, cv::Point(cols / 2, y), cv::Scalar(255), nullptr,
                          cv::Scalar(3), cv::Scalar(5), 8 | (255 << 8));
            break;
        }
    }
    cv::Mat candidates(rows, cols, CV_8UC1, cv::Scalar(255));
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            if (grey.at<uchar>(y, x) == 255) {
                candidates.at<uchar>(y, x) = 0;
            }
        }
    }
    ContourList all;
    std::vector<cv::Vec4i> hierarchy;
    // Two-level hierarchy: outer boundaries have no parent, while hole boundaries have one. This
    // is used after ranking to drop holes.
    cv::findContours(candidates, all, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);

    ContourList kept;
    std::vector<float> areas;
    std::vector<float> greys;
    for (const Contour& c : all) {
        const double area = cv::contourArea(c);
        if (!(area > 1)) {
            continue;
        }
        const cv::RotatedRect r = cv::minAreaRect(c);
        const float longer = std::max(r.size.width, r.size.height);
        const float shorter = std::min(r.size.width, r.size.height);
        // Keeps candidates centred more than 4 px from each edge, with the longer side under 50
        // px, the short-to-long ratio over 0.2 and a fill of its bounding rectangle over 0.4. For
        // example, a 10×4 rectangle of area 20 passes with 0.4 and 0.5.
        if (!(r.center.x > 4 && r.center.y > 4 && r.center.x <= cols - 4 &&
              r.center.y <= rows - 4 && longer < 50 && shorter / longer > 0.2 &&
              static_cast<float>(area) / (shorter * longer) > 0.4)) {
            continue;
        }
        cv::Mat blob = cv::Mat::zeros(rows, cols, CV_8UC1);
        cv::drawContours(blob, ContourList{c}, 0, cv::Scalar(255, 255, 255), -1, cv::LINE_8);
        cv::erode(blob, blob, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2, 2)),
                  cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
        const cv::Mat inside = greyCopy & blob;
        // Pixels inside whose grey is 0 drop out of both sum and count.
        const double insideGrey = cv::sum(inside)[0] / cv::countNonZero(inside);
        const cv::Mat outside = greyCopy & ~inside;
        double around = std::numeric_limits<double>::quiet_NaN();
        // A 20×20 window whose top-left corner is 10 px up and left of the truncated centre,
        // clipped to the image.
        cv::Rect window(static_cast<int>(r.center.x - 10), static_cast<int>(r.center.y - 10), 20,
                        20);
        if (clip(window, cols, rows)) {
            around = cv::sum(outside(window))[0] / cv::countNonZero(outside(window));
        }
        // The candidate must be more than 10 % darker than its surroundings: around 100 needs
        // inside below 90. A NaN around fails the test, which drops the candidate.
        if ((around - insideGrey) / around > 0.1) {
            kept.push_back(c);
            areas.push_back(static_cast<float>(area));
            greys.push_back(static_cast<float>(insideGrey));
        }
    }
    contours = rank(detection, kept, areas, greys);
    if (whole) {
        for (size_t i = 0; i < contours.size();) {
            // Finds the contour's position in the full list by comparing point sequences, so the
            // hierarchy entry can be read. Scores are erased alongside so both lists keep the same
            // order.
            const auto found = std::find(all.begin(), all.end(), contours[i]);
            if (found != all.end() && hierarchy[found - all.begin()][3] != -1) {
                contours.erase(contours.begin() + static_cast<std::ptrdiff_t>(i));
                detection.sorted_scores.erase(detection.sorted_scores.begin() +
                                              static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    for (const Contour& c : contours) {
        const cv::Moments m = cv::moments(c);
        // Centroid from the contour's moments, divided by the image size to give fractions like
        // the wrapper's output.
        detection.xMoles.push_back(static_cast<float>(m.m10 / m.m00) / static_cast<float>(cols));
        detection.yMoles.push_back(static_cast<float>(m.m01 / m.m00) / static_cast<float>(rows));
    }
    return bodyMask;
}

} // namespace cutivo
