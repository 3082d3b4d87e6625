/*
 * Detects mole candidates in one 8-bit BGR image, either a whole photograph or a window of at most
 * kWindowRows rows. For a whole photograph it first builds a body mask from a 19x19 median.
 * TiledMedian computes that median only on the tiles the result can depend on: tiles that may turn
 * pure white, the seed's tile, a rough quarter-size guess, and then whatever the exact flood
 * reaches. detectMoles turns the image grey, masks it, floods the dominant skin level to white and
 * treats what is not white as candidates. It keeps candidates that pass shape and contrast tests,
 * ranks them by size and darkness, and reports their centroids as fractions of the image width and
 * height.
 */
#include "engine/MoleDetector.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <numeric>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/HistogramMedian.h"

namespace cutivo {

namespace {

// Uses 8-connectivity and writes 255 into the mask for every filled pixel. Without
// FLOODFILL_MASK_ONLY, the fill also paints the image itself.
constexpr int kFloodFillFlags = 8 | (255 << 8);
// Half of this size is 9, and 19*19/2 = 180 by integer division; tilesThatMayTurnWhite uses both
// values.
constexpr int kBodyMedianSize = 19;
// Wide runs of tiles share their margins; rows of 160 keep the margins above and below small.
const cv::Size kBodyMedianTile(32, 160);

// floodFill requires a mask two pixels larger than the image in each dimension. Starting from
// zeros means only the current fill's pixels are marked.
cv::Mat freshFloodMask(const cv::Mat& image) {
    return cv::Mat::zeros(image.rows + 2, image.cols + 2, CV_8UC1);
}

// Index of the contour with the most points, the first on ties; -1 for none.
int largestContourIndex(const ContourList& contours) {
    int best = -1;
    for (int i = 0; i < static_cast<int>(contours.size()); ++i) {
        // The size compared is the number of stored vertices after CHAIN_APPROX_SIMPLE, not the
        // enclosed area.
        if (best < 0 || contours[i].size() > contours[best].size()) {
            best = i;
        }
    }
    return best;
}

// First row of the column at `x` whose grey equals `level`, scanning rows first..last.
std::optional<int> firstRowWithGrey(const cv::Mat& grey, int x, int level, int first, int last) {
    for (int y = first; y <= last && y < grey.rows; ++y) {
        if (grey.at<uchar>(y, x) == level) {
            return y;
        }
    }
    return std::nullopt;
}

// OpenCV's min-max normalisation to 0..1 (all-equal lists become all 0); empty stays empty.
void normaliseMinMax(std::vector<float>& values) {
    if (!values.empty()) {
        cv::normalize(values, values, 0.0, 1.0, cv::NORM_MINMAX);
    }
}

// Sum of the grey levels divided by the number of non-zero ones (non-finite when none).
double meanOfNonZero(const cv::Mat& grey) {
    return cv::sum(grey)[0] / static_cast<double>(cv::countNonZero(grey));
}

} // namespace

cv::Mat MoleDetector::preprocessImage(const cv::Mat& image) {
    if (image.empty()) {
        return {};
    }
    cv::Mat blurred;
    // With Size(0, 0), the kernel size is derived from sigma 5. For a pixel at 100 whose blur is
    // 80, the sharpened value is 150 - 40 = 110, saturated into 0..255.
    cv::GaussianBlur(image, blurred, cv::Size(0, 0), 5.0, 0, cv::BORDER_REFLECT_101);
    cv::Mat sharp = image * 1.5 - blurred * 0.5;
    cv::Mat result;
    cv::GaussianBlur(sharp, result, cv::Size(0, 0), 1.0, 0, cv::BORDER_REFLECT_101);
    return result;
}

int MoleDetector::dominantGrey(const cv::Mat& column, const cv::Mat& mask) {
    if (column.empty()) {
        return 0;
    }
    const int channels[] = {0};
    const int histSize[] = {256};
    const float range[] = {0.0f, 256.0f};
    const float* ranges[] = {range};
    cv::Mat hist;
    // Uses 256 uniform bins over [0, 256), so each bin index equals its grey level; the mask
    // limits which pixels are counted.
    cv::calcHist(&column, 1, channels, mask, hist, 1, histSize, ranges, true, false);
    int maxIndex[2] = {0, 0};
    cv::minMaxIdx(hist, nullptr, nullptr, nullptr, maxIndex);
    return maxIndex[0];
}

cv::Mat MoleDetector::makeBodyMask(const cv::Mat& image) {
    // Any other type yields an empty mask.
    if (image.empty() || image.type() != CV_8UC3) {
        return {};
    }
    const int rows = image.rows;
    const int cols = image.cols;
    // The median is nearly all of the mask's cost, yet the mask depends on it only along the
    // seed column, over the flooded body with its outline, and where it may be pure white: it
    // is worked out there only, and every pixel computed equals the whole image's median.
    TiledMedian smooth(image, kBodyMedianSize, kBodyMedianTile);
    // Computed first because the later inRange test looks for 255 across the whole median, not
    // only where the flood painted.
    smooth.requireTiles(tilesThatMayTurnWhite(image, smooth));

    // The seed column's median on its own, so that its tiles are worked out later with the
    // body's in wide runs.
    const int top = rows / 5;
    cv::Mat columnMedian;
    HistogramMedian::apply(image, kBodyMedianSize,
                           cv::Rect(cols / 2, top, 1, 4 * rows / 5 - top + 1), columnMedian);
    cv::Mat greyColumn;
    cv::cvtColor(columnMedian, greyColumn, cv::COLOR_BGR2GRAY);
    // The level comes from the strip's first 3*rows/5 rows; for 1000 rows, strip rows 0..599.
    const int level = dominantGrey(greyColumn.rowRange(0, 3 * rows / 5));
    cv::Mat filled = smooth.values();
    // When no strip row has that level, no flood runs and `filled` stays the plain median.
    if (auto seedRow = firstRowWithGrey(greyColumn, 0, level, 0, greyColumn.rows - 1)) {
        // The strip row is shifted by `top` back into image coordinates.
        const cv::Point seed(cols / 2, top + *seedRow);
        // The flood starts from the seed's own tile, whatever the rough body says.
        std::vector<int> tiles = smooth.tilesMeeting(cv::Rect(seed, cv::Size(1, 1)));
        const std::vector<int> rough = roughBodyTiles(image, smooth, seed);
        tiles.insert(tiles.end(), rough.begin(), rough.end());
        smooth.requireTiles(tiles);
        filled = floodBody(smooth, seed);
    }

    cv::Mat white;
    // Keeps the flood-painted body plus any median pixel that was already 255 in all three
    // channels.
    cv::inRange(filled, cv::Scalar(255, 255, 255), cv::Scalar(255, 255, 255), white);
    ContourList outlines;
    cv::findContours(white, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);

    cv::Mat mask = cv::Mat::zeros(rows, cols, CV_8UC1);
    // Only the outline with the most points is drawn, filled, so any holes inside it become part
    // of the body too.
    const int body = largestContourIndex(outlines);
    if (body >= 0) {
        cv::drawContours(mask, outlines, body, cv::Scalar(255), -1, cv::LINE_8);
    }
    // The 15x15 ellipse widens the body by about 7 pixels on every side.
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(15, 15));
    cv::morphologyEx(mask, mask, cv::MORPH_DILATE, element, cv::Point(-1, -1), 1,
                     cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    return mask;
}

std::vector<int> MoleDetector::tilesThatMayTurnWhite(const cv::Mat& image,
                                                     const TiledMedian& smooth) {
    // A channel's median is 255 only where at least half the window is 255 in that channel;
    // near the image's edges the window repeats edge pixels, so there one such pixel is enough.
    cv::Mat blue;
    cv::extractChannel(image, blue, 0);
    // A pixel can only be pure white if its blue median is 255, so the blue channel alone bounds
    // which tiles are possible.
    const cv::Mat saturated = blue == 255;
    std::vector<int> tiles;
    if (cv::countNonZero(saturated) == 0) {
        return tiles;
    }
    cv::Mat counts;
    // Dividing by 255 turns the mask into ones. The (rows+1)x(cols+1) integral lets four corner
    // reads count the ones in `inside`.
    cv::integral(saturated / 255, counts, CV_32S);
    const int half = kBodyMedianSize / 2;
    const int halfWindow = kBodyMedianSize * kBodyMedianSize / 2;
    const cv::Rect whole(0, 0, image.cols, image.rows);
    for (int tile = 0; tile < smooth.tileCount(); ++tile) {
        const cv::Rect t = smooth.tileRect(tile);
        // The tile is grown by the 9-pixel half kernel, so every window centred in the tile lies
        // within `reach`.
        const cv::Rect reach(t.x - half, t.y - half, t.width + 2 * half, t.height + 2 * half);
        const cv::Rect inside = reach & whole;
        const int count = counts.at<int>(inside.y + inside.height, inside.x + inside.width) -
                          counts.at<int>(inside.y, inside.x + inside.width) -
                          counts.at<int>(inside.y + inside.height, inside.x) +
                          counts.at<int>(inside.y, inside.x);
        // At an image edge, `reach` is clipped, `inside` differs from it, and a single saturated
        // pixel is enough.
        if (count >= (inside == reach ? halfWindow : 1)) {
            tiles.push_back(tile);
        }
    }
    return tiles;
}

std::vector<int> MoleDetector::roughBodyTiles(const cv::Mat& image, const TiledMedian& smooth,
                                              cv::Point seed) {
    // A rough body from a quarter-size copy, only to work out most of the tiles the exact flood
    // will need in one go; whatever it misses, the exact flood asks for itself. Every fourth
    // pixel with a small median is rough enough for that and reads a sixteenth of the image.
    constexpr int kScale = 4;
    std::vector<int> tiles;
    // Images smaller than 32 pixels on either side get no guess; the exact flood then requests
    // every tile itself.
    if (image.cols < 8 * kScale || image.rows < 8 * kScale) {
        return tiles;
    }
    cv::Mat small;
    // Nearest-neighbour scaling keeps real pixel values, and the 3x3 median removes specks before
    // the rough flood.
    cv::resize(image, small, cv::Size(image.cols / kScale, image.rows / kScale), 0, 0,
               cv::INTER_NEAREST);
    cv::medianBlur(small, small, 3);
    const double sx = static_cast<double>(small.cols) / image.cols;
    const double sy = static_cast<double>(small.rows) / image.rows;
    const cv::Point smallSeed(std::min(static_cast<int>(seed.x * sx), small.cols - 1),
                              std::min(static_cast<int>(seed.y * sy), small.rows - 1));
    cv::Mat floodMask = freshFloodMask(small);
    // Allows a tolerance of 3 per channel against neighbours, where the exact flood allows 1.
    // Mask-only mode leaves `small` unpainted.
    cv::floodFill(small, floodMask, smallSeed, cv::Scalar(), nullptr, cv::Scalar(3, 3, 3),
                  cv::Scalar(3, 3, 3), 8 | cv::FLOODFILL_MASK_ONLY | (255 << 8));
    const cv::Mat region = floodMask(cv::Rect(1, 1, small.cols, small.rows));
    for (int tile = 0; tile < smooth.tileCount(); ++tile) {
        const cv::Rect t = smooth.tileRect(tile);
        // Tile edges are scaled and widened by one small pixel before and two after. A tile at x
        // 32 of width 32, with sx 0.25, checks small columns 7..17.
        const int x0 = static_cast<int>(t.x * sx) - 1;
        const int y0 = static_cast<int>(t.y * sy) - 1;
        const int x1 = static_cast<int>((t.x + t.width) * sx) + 2;
        const int y1 = static_cast<int>((t.y + t.height) * sy) + 2;
        const cv::Rect around =
            cv::Rect(x0, y0, x1 - x0, y1 - y0) & cv::Rect(0, 0, small.cols, small.rows);
        if (!around.empty() && cv::countNonZero(region(around)) > 0) {
            tiles.push_back(tile);
        }
    }
    return tiles;
}

cv::Mat MoleDetector::floodBody(TiledMedian& smooth, cv::Point seed) {
    const cv::Rect whole(0, 0, smooth.values().cols, smooth.values().rows);
    for (;;) {
        // Clones the median afresh each round, so earlier paint never changes what the fill
        // compares.
        cv::Mat painted = smooth.values().clone();
        cv::Mat floodMask = freshFloodMask(painted);
        cv::Rect box;
        // Uses a floating range of 1 per channel, and `box` receives the bounding rectangle of the
        // filled pixels.
        cv::floodFill(painted, floodMask, seed, cv::Scalar(255, 255, 255), &box,
                      cv::Scalar(1, 1, 1), cv::Scalar(1, 1, 1), kFloodFillFlags);
        // The fill reads the pixels it fills and their neighbours only. When all of those are
        // computed, it went exactly as on the whole image's median; otherwise the tiles it
        // reached into are computed and it starts again.
        const cv::Mat region = floodMask(cv::Rect(1, 1, whole.width, whole.height));
        std::vector<int> missing;
        // Grown by one pixel because the fill also reads the neighbours of the pixels it fills.
        const cv::Rect reach(box.x - 1, box.y - 1, box.width + 2, box.height + 2);
        for (const int tile : smooth.tilesMeeting(reach)) {
            if (smooth.computed(tile)) {
                continue;
            }
            const cv::Rect t = smooth.tileRect(tile);
            // A tile is missing only when a filled pixel lies inside it or touches it, not merely
            // when the box overlaps it.
            const cv::Rect around = cv::Rect(t.x - 1, t.y - 1, t.width + 2, t.height + 2) & whole;
            if (cv::countNonZero(region(around)) > 0) {
                missing.push_back(tile);
            }
        }
        if (missing.empty()) {
            return painted;
        }
        smooth.requireTiles(missing);
    }
}

std::optional<cv::Rect> MoleDetector::clipRect(cv::Rect rect, const cv::Mat& image) {
    const int cols = image.cols;
    const int rows = image.rows;
    // Clamping moves the rectangle's corner rather than cutting it. In a 100x100 image, (-7, -7,
    // 20, 20) becomes (0, 0, 20, 20).
    rect.x = std::clamp(rect.x, 0, cols);
    rect.y = std::clamp(rect.y, 0, rows);
    if (rect.x + rect.width > cols) {
        rect.width = cols - rect.x;
    }
    if (rect.y + rect.height > rows) {
        rect.height = rows - rect.y;
    }
    // A width or height that was negative on entry also yields nothing.
    if (rect.width > 0 && rect.height > 0) {
        return rect;
    }
    return std::nullopt;
}

cv::Mat MoleDetector::blobErosionKernel() {
    return cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2, 2));
}

std::optional<cv::Rect> MoleDetector::surroundingsWindow(cv::Point2f centre, const cv::Mat& grey) {
    // The int cast truncates toward zero; a centre of (30.6, 40.2) gives the rectangle (20, 30,
    // 20, 20).
    return clipRect(
        cv::Rect(static_cast<int>(centre.x - 10), static_cast<int>(centre.y - 10), 20, 20), grey);
}

MoleDetector::ContourContrast
MoleDetector::windowedContrast(const Contour& contour, const cv::Mat& grey, cv::Point2f centre) {
    const auto surroundings = surroundingsWindow(centre, grey);
    // Two pixels of margin keep the erosion at the work window's edge the same as on the
    // whole image; at the image's own edge both see the same border.
    cv::Rect work = cv::boundingRect(contour);
    work = cv::Rect(work.x - 2, work.y - 2, work.width + 4, work.height + 4);
    if (surroundings) {
        // The union lets one window serve both the blob and its surroundings.
        work |= *surroundings;
    }
    work &= cv::Rect(0, 0, grey.cols, grey.rows);

    cv::Mat blob = cv::Mat::zeros(work.size(), CV_8UC1);
    const ContourList single{contour};
    // The offset -work.tl() draws the contour in work-window coordinates.
    cv::drawContours(blob, single, 0, cv::Scalar(255), -1, cv::LINE_8, cv::noArray(), INT_MAX,
                     -work.tl());
    cv::erode(blob, blob, blobErosionKernel(), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
              cv::morphologyDefaultBorderValue());

    const cv::Mat greyWork = grey(work);
    cv::Mat inside;
    cv::bitwise_and(greyWork, blob, inside);
    ContourContrast contrast;
    contrast.insideGrey = meanOfNonZero(inside);
    contrast.around = std::numeric_limits<double>::quiet_NaN();
    if (surroundings) {
        cv::Mat outside;
        // Where `inside` holds a grey value g, the result is g & ~g = 0; elsewhere ~0 = 255, so
        // the grey value is kept. The blob is cleared and its surroundings remain.
        cv::bitwise_and(greyWork, ~inside, outside);
        // The surroundings are shifted into work coordinates. Averaging only non-zero pixels
        // leaves out the cleared blob.
        contrast.around = meanOfNonZero(outside(*surroundings - work.tl()));
    }
    return contrast;
}

bool MoleDetector::hasMoleShape(const Contour& contour, const cv::Mat& grey, double area,
                                cv::Point2f& centre) {
    // The centre is that of the minimum-area rectangle, not the centroid; it drives the border
    // test and the surroundings window.
    const cv::RotatedRect box = cv::minAreaRect(contour);
    centre = box.center;
    const float longer = std::max(box.size.width, box.size.height);
    const float shorter = std::min(box.size.width, box.size.height);
    const float cols = static_cast<float>(grey.cols);
    const float rows = static_cast<float>(grey.rows);
    const bool awayFromBorder =
        centre.x > 4 && centre.y > 4 && centre.x <= cols - 4 && centre.y <= rows - 4;
    const float aspect = shorter / longer;
    const float fill = static_cast<float>(area) / (shorter * longer);
    // Example: a 10x4 box with area 30 has longer 10 < 50, aspect 0.4 > 0.2 and fill 30/40 = 0.75
    // > 0.4, so it passes.
    return awayFromBorder && longer < 50 && aspect > 0.2 && fill > 0.4;
}

void MoleDetector::fillSkin(cv::Mat& grey, int skinLevel) {
    const int x = grey.cols / 2;
    if (auto seedY = firstRowWithGrey(grey, x, skinLevel, 0, grey.rows - 1)) {
        cv::Mat floodMask = freshFloodMask(grey);
        // Skin floods to 255, taking neighbours up to 3 darker or 5 brighter.
        cv::floodFill(grey, floodMask, cv::Point(x, *seedY), cv::Scalar(255), nullptr,
                      cv::Scalar(3), cv::Scalar(5), kFloodFillFlags);
    }
}

cv::Mat MoleDetector::detectMoles(const cv::Mat& image, MoleDetection& detection,
                                  ContourList& contours, ContrastMeasure measure) {
    // The outputs are reset first, so an early return leaves them empty.
    detection = MoleDetection{};
    contours.clear();
    if (image.empty() || image.type() != CV_8UC3) {
        return {};
    }
    const int rows = image.rows;
    const int cols = image.cols;
    const bool wholePhotograph = rows > kWindowRows;

    cv::Mat bodyMask;
    if (wholePhotograph) {
        bodyMask = makeBodyMask(image);
    }
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    // Shape and contrast are measured on this untouched copy, since `grey` is then masked and
    // flooded.
    const cv::Mat greyCopy = grey.clone();
    if (wholePhotograph) {
        cv::bitwise_and(grey, bodyMask, grey);
    }
    const cv::Mat column = grey.col(cols / 2);
    const int skinLevel =
        wholePhotograph ? dominantGrey(column, bodyMask.col(cols / 2)) : dominantGrey(column);
    fillSkin(grey, skinLevel);

    cv::Mat candidates(grey.size(), CV_8UC1, cv::Scalar(255));
    // Every pixel not painted 255 is a candidate, so areas the skin flood skipped remain.
    candidates.setTo(0, grey == 255);
    ContourList all;
    std::vector<cv::Vec4i> tree;
    // RETR_CCOMP builds two levels: tree[i][3] is -1 for outer boundaries and the parent's index
    // for hole boundaries.
    cv::findContours(candidates, all, tree, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);

    ContourList kept;
    std::vector<float> areas;
    std::vector<float> insideGreys;
    for (const Contour& contour : all) {
        const double area = cv::contourArea(contour);
        cv::Point2f centre;
        if (!(area > 1) || !hasMoleShape(contour, greyCopy, area, centre)) {
            continue;
        }
        const ContourContrast contrast = measure(contour, greyCopy, centre);
        // Example: an inside grey of 130 against surroundings of 150 gives 20/150 ≈ 0.13 > 0.1, so
        // it is kept. A NaN `around`, when there is no surroundings window, makes the test false.
        if ((contrast.around - contrast.insideGrey) / contrast.around > 0.1) {
            kept.push_back(contour);
            areas.push_back(static_cast<float>(area));
            insideGreys.push_back(static_cast<float>(contrast.insideGrey));
        }
    }

    contours = rankMoles(detection, kept, areas, insideGreys);
    if (wholePhotograph) {
        // Scores are not renormalised after this removal, so the best remaining score may be below
        // 1.
        removeHoleBoundaries(detection, contours, all, tree);
    }
    for (const Contour& contour : contours) {
        const cv::Moments m = cv::moments(contour);
        // For a contour, m00 is its area, which passed the area > 1 test, so the division is well
        // defined.
        detection.xMoles.push_back(static_cast<float>(m.m10 / m.m00) / static_cast<float>(cols));
        detection.yMoles.push_back(static_cast<float>(m.m01 / m.m00) / static_cast<float>(rows));
    }
    return bodyMask;
}

void MoleDetector::removeHoleBoundaries(MoleDetection& detection, ContourList& ranked,
                                        const ContourList& all,
                                        const std::vector<cv::Vec4i>& tree) {
    for (size_t i = 0; i < ranked.size();) {
        // Matching is by exact equality of point sequences, and the first equal contour decides.
        const auto found = std::find(all.begin(), all.end(), ranked[i]);
        const bool isHole = found != all.end() && tree[found - all.begin()][3] != -1;
        if (isHole) {
            // Erasing the same index from both lists keeps contours and scores aligned.
            ranked.erase(ranked.begin() + static_cast<std::ptrdiff_t>(i));
            detection.sorted_scores.erase(detection.sorted_scores.begin() +
                                          static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

ContourList MoleDetector::rankMoles(MoleDetection& detection, const ContourList& contours,
                                    const std::vector<float>& areas,
                                    const std::vector<float>& insideGreys) {
    detection.sorted_scores.clear();
    std::vector<float> normAreas = areas;
    std::vector<float> normGreys = insideGreys;
    normaliseMinMax(normAreas);
    normaliseMinMax(normGreys);

    std::vector<std::pair<float, size_t>> ranking;
    for (size_t i = 0; i < contours.size() && i < normAreas.size() && i < normGreys.size(); ++i) {
        // Example: normalised area 1 with grey 0 scores 1.1, while area 0 with grey 1 scores -0.1,
        // so larger and darker candidates rank higher.
        ranking.emplace_back(1.1f * normAreas[i] - 0.1f * normGreys[i], i);
    }
    // std::sort is not stable, so candidates with equal scores come out in an unspecified order.
    std::sort(ranking.begin(), ranking.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });

    ContourList ordered;
    for (const auto& [score, index] : ranking) {
        detection.sorted_scores.push_back(score);
        ordered.push_back(contours[index]);
    }
    // When the scores differ, the best maps to 1 and the worst to 0.
    normaliseMinMax(detection.sorted_scores);
    return ordered;
}

} // namespace cutivo
