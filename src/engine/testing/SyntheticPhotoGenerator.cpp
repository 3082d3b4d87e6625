/*
 * Renders a reference and a moving photograph of a synthetic body with known mole positions, for
 * scoring the engine. The constructor seeds one random engine and draws a single deformation:
 * rotation and scale about the image centre, a shift, and four Gaussian bumps. The deformation
 * maps body outlines and mole centres from the reference into the moving photograph. generate
 * draws the body and shadows in float, places moles by rejection sampling inside the reference
 * body, and marks the last ones as new and those just before as gone. It then draws the moles and
 * hairs on 8-bit copies. Lighting changes only the moving image, and noise and blur finish both.
 * All draws come from the one seeded engine in a fixed order, so a seed and options reproduce the
 * pair exactly.
 */
#include "engine/testing/SyntheticPhotoGenerator.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace cutivo {

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kOutlinePoints = 360;
// With 4 shift bits, drawing coordinates are in sixteenths of a pixel.
constexpr int kDrawShift = 4; // sub-pixel bits for drawing
const cv::Vec3f kSkin(150.0f, 178.0f, 222.0f);
const cv::Vec3f kBackground(78.0f, 66.0f, 58.0f);
const cv::Scalar kHairColour(38.0, 48.0, 66.0);
constexpr float kMoleMargin = 30.0f; // least distance of a mole from the body's edge

// Amplitudes for one difficulty. Translation and bump are in pixels, rotation in degrees, scale a
// fractional change, and gain a fractional brightness change.
struct DeformationRange {
    float translation;
    float rotationDegrees;
    float scale;
    float bump;
    float gain;
};

DeformationRange rangeOf(Deformation deformation) {
    switch (deformation) {
    case Deformation::Easy:
        return {6.0f, 0.5f, 0.01f, 2.0f, 0.03f};
    case Deformation::Moderate:
        return {20.0f, 2.0f, 0.03f, 6.0f, 0.08f};
    case Deformation::Hard:
        return {40.0f, 4.0f, 0.06f, 12.0f, 0.14f};
    }
    return {};
}

cv::Point toDrawPoint(cv::Point2f p) {
    // Example: x = 10.3 becomes lround(164.8) = 165, which fillPoly and polylines read back as
    // 10.3125 px.
    return {static_cast<int>(std::lround(p.x * (1 << kDrawShift))),
            static_cast<int>(std::lround(p.y * (1 << kDrawShift)))};
}

cv::Point2f rotate(cv::Point2f p, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

float nearestDistance(cv::Point2f p, const std::vector<cv::Point2f>& points) {
    // An empty list gives 1e9, so any distance test against no points passes.
    float best = 1e9f;
    for (const cv::Point2f& q : points) {
        best = std::min(best, static_cast<float>(cv::norm(p - q)));
    }
    return best;
}

} // namespace

SyntheticPhotoGenerator::SyntheticPhotoGenerator(const SyntheticPhotoOptions& options)
    : options_(options)
    , random_(options.seed) {
    // Called only here, so every pair this object generates shares the same deformation while
    // bumps_ holds exactly four entries.
    chooseDeformation();
}

float SyntheticPhotoGenerator::uniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random_);
}

void SyntheticPhotoGenerator::chooseDeformation() {
    const DeformationRange range = rangeOf(options_.deformation);
    rotation_ = uniform(-range.rotationDegrees, range.rotationDegrees) * kPi / 180.0f;
    scale_ = 1.0f + uniform(-range.scale, range.scale);
    translation_ = {uniform(-range.translation, range.translation),
                    uniform(-range.translation, range.translation)};
    // Bump width scales with image width: for 800 px, sigma is 176, and a point 176 px from a bump
    // centre receives exp(−0.5), about 61 %, of its shift.
    bumpSigma_ = 0.22f * static_cast<float>(options_.width);
    for (int k = 0; k < 4; ++k) {
        bumps_.push_back({{uniform(0.2f, 0.8f) * static_cast<float>(options_.width),
                           uniform(0.2f, 0.8f) * static_cast<float>(options_.height)},
                          {uniform(-range.bump, range.bump), uniform(-range.bump, range.bump)}});
    }
}

cv::Point2f SyntheticPhotoGenerator::deform(cv::Point2f point) const {
    const cv::Point2f centre(static_cast<float>(options_.width) / 2,
                             static_cast<float>(options_.height) / 2);
    // The bumps are weighted by distance from the original point, not the rotated one, so the
    // mapping depends only on the reference position.
    cv::Point2f moved = centre + rotate(point - centre, rotation_) * scale_ + translation_;
    for (const Bump& bump : bumps_) {
        const cv::Point2f d = point - bump.centre;
        const float weight = std::exp(-(d.dot(d)) / (2.0f * bumpSigma_ * bumpSigma_));
        moved += bump.shift * weight;
    }
    return moved;
}

SyntheticPhotoGenerator::Outlines SyntheticPhotoGenerator::bodyOutlines() const {
    const float width = static_cast<float>(options_.width);
    switch (options_.scene) {
    case SceneKind::Torso:
        return {torsoOutline()};
    case SceneKind::Arm:
        // Arm and leg differ in widths and bend direction; a negative bend curves the limb the
        // other way.
        return {limbOutline(0.5f * width, 0.16f * width, 0.11f * width, 0.04f * width)};
    case SceneKind::Leg:
        return {limbOutline(0.5f * width, 0.22f * width, 0.13f * width, -0.03f * width)};
    case SceneKind::TwoLegs:
        // The middle column of the photograph is background between the legs.
        return {limbOutline(0.29f * width, 0.16f * width, 0.10f * width, 0.02f * width),
                limbOutline(0.71f * width, 0.16f * width, 0.10f * width, -0.02f * width)};
    }
    return {torsoOutline()};
}

std::vector<cv::Point2f> SyntheticPhotoGenerator::torsoOutline() const {
    // A torso-like superellipse, a little narrower at the waist.
    const float cx = static_cast<float>(options_.width) / 2;
    const float cy = static_cast<float>(options_.height) / 2;
    const float a = 0.34f * static_cast<float>(options_.width);
    const float b = 0.42f * static_cast<float>(options_.height);
    std::vector<cv::Point2f> outline;
    for (int i = 0; i < kOutlinePoints; ++i) {
        // Exponent 2/2.6 squares the ellipse's shoulders; the normalised coordinates stay within
        // −1 to 1.
        const float t = 2.0f * kPi * static_cast<float>(i) / kOutlinePoints;
        const float c = std::cos(t);
        const float s = std::sin(t);
        const float x = std::copysign(std::pow(std::abs(c), 2.0f / 2.6f), c);
        const float y = std::copysign(std::pow(std::abs(s), 2.0f / 2.6f), s);
        // Narrowing peaks at 8 % where the normalised y is 0.15, slightly below the centre in
        // image coordinates: at y = 0.15 the half-width is 0.92·a.
        const float waist = 1.0f - 0.08f * std::exp(-(y - 0.15f) * (y - 0.15f) / 0.05f);
        outline.emplace_back(cx + a * x * waist, cy + b * y);
    }
    return outline;
}

std::vector<cv::Point2f> SyntheticPhotoGenerator::limbOutline(float centreX, float topHalfWidth,
                                                              float bottomHalfWidth,
                                                              float bend) const {
    // A tapering, slightly bent limb from near the top of the photograph to near its bottom,
    // with rounded ends.
    const float height = static_cast<float>(options_.height);
    const float top = 0.05f * height;
    const float bottom = 0.95f * height;
    const auto centreAt = [&](float t) { return centreX + bend * std::sin(kPi * t); };
    const auto halfWidthAt = [&](float t) {
        return topHalfWidth + (bottomHalfWidth - topHalfWidth) * t;
    };
    constexpr int kSteps = 60;
    constexpr int kEndSteps = 16;
    std::vector<cv::Point2f> outline;
    // Vertices run down the right side, round the bottom cap, up the left side and round the top
    // cap, so the polygon is traced in one direction without crossing.
    for (int i = 0; i <= kSteps; ++i) {
        const float t = static_cast<float>(i) / kSteps;
        outline.emplace_back(centreAt(t) + halfWidthAt(t), top + (bottom - top) * t);
    }
    // Cap points exclude angles 0 and π, which are already the side endpoints. The cap bulges 0.35
    // of the half-width beyond the end.
    for (int i = 1; i < kEndSteps; ++i) {
        const float angle = kPi * static_cast<float>(i) / kEndSteps;
        outline.emplace_back(centreAt(1) + halfWidthAt(1) * std::cos(angle),
                             bottom + 0.35f * halfWidthAt(1) * std::sin(angle));
    }
    for (int i = kSteps; i >= 0; --i) {
        const float t = static_cast<float>(i) / kSteps;
        outline.emplace_back(centreAt(t) - halfWidthAt(t), top + (bottom - top) * t);
    }
    for (int i = 1; i < kEndSteps; ++i) {
        const float angle = kPi + kPi * static_cast<float>(i) / kEndSteps;
        outline.emplace_back(centreAt(0) + halfWidthAt(0) * std::cos(angle),
                             top + 0.35f * halfWidthAt(0) * std::sin(angle));
    }
    return outline;
}

std::vector<cv::Point2f> SyntheticPhotoGenerator::placeMoles(const cv::Mat& distanceToEdge,
                                                             int count) {
    std::vector<cv::Point2f> placed;
    const float width = static_cast<float>(options_.width);
    const float height = static_cast<float>(options_.height);
    // Rejection sampling with at most 400 tries per wanted mole; it can return fewer than count,
    // and callers must use the returned size.
    for (int attempt = 0; attempt < count * 400 && static_cast<int>(placed.size()) < count;
         ++attempt) {
        const cv::Point2f p(uniform(0, width - 1), uniform(0, height - 1));
        const cv::Point2f q = deform(p);
        // Reads the reference-body distance at the truncated pixel; p stays below width−1 and
        // height−1, so the index is inside the map.
        const bool deepInBody =
            distanceToEdge.at<float>(static_cast<int>(p.y), static_cast<int>(p.x)) > kMoleMargin;
        // The deformed centre must stay 40 px clear of every image border, so the moving
        // photograph can show it; the 26 px spacing keeps moles from touching.
        const bool movedInside = q.x > 40 && q.y > 40 && q.x < width - 40 && q.y < height - 40;
        if (deepInBody && movedInside && nearestDistance(p, placed) > 26.0f) {
            placed.push_back(p);
        }
    }
    return placed;
}

SyntheticPhotoGenerator::MoleShape SyntheticPhotoGenerator::makeMoleShape() {
    MoleShape shape;
    // About 15 % of moles are large, with a radius of 7 to 10 px; the rest are 2.8 to 7 px.
    const bool large = uniform(0, 1) < 0.15f;
    const float rx = large ? uniform(7.0f, 10.0f) : uniform(2.8f, 7.0f);
    const float ry = rx * uniform(0.6f, 1.0f);
    const float angle = uniform(0, kPi);
    constexpr int kVertices = 24;
    for (int i = 0; i < kVertices; ++i) {
        const float t = 2.0f * kPi * static_cast<float>(i) / kVertices;
        // Each vertex gets its own ±8 % wobble, so outlines are irregular but never far from the
        // ellipse.
        const float wobble = 1.0f + uniform(-0.08f, 0.08f);
        shape.outline.push_back(
            rotate({rx * std::cos(t) * wobble, ry * std::sin(t) * wobble}, angle));
    }
    // Darkness multiplies the local skin colour in drawMole: 0.35 is the darkest and 0.72 the
    // faintest.
    shape.darkness = uniform(0.35f, 0.72f);
    return shape;
}

cv::Mat SyntheticPhotoGenerator::renderBody(const Outlines& outlines, cv::Mat& bodyMask) {
    const cv::Size size(options_.width, options_.height);
    std::vector<std::vector<cv::Point>> polygons;
    for (const std::vector<cv::Point2f>& outline : outlines) {
        polygons.emplace_back();
        for (const cv::Point2f& p : outline) {
            polygons.back().push_back(toDrawPoint(p));
        }
    }
    bodyMask = cv::Mat::zeros(size, CV_8UC1);
    cv::fillPoly(bodyMask, polygons, cv::Scalar(255), cv::LINE_8, kDrawShift);
    cv::Mat distance;
    // Distance from each body pixel to the nearest non-body pixel drives the edge shading;
    // background pixels get 0.
    cv::distanceTransform(bodyMask, distance, cv::DIST_L2, 5);

    cv::Mat image(size, CV_32FC3);
    for (int y = 0; y < size.height; ++y) {
        // Background brightens from 0.92 at the top to nearly 1.08 at the bottom.
        const float rowShade = 0.92f + 0.16f * static_cast<float>(y) / size.height;
        for (int x = 0; x < size.width; ++x) {
            if (bodyMask.at<uchar>(y, x) != 0) {
                // Rounded body: darker towards its edge.
                const float depth = std::min(1.0f, distance.at<float>(y, x) / 70.0f);
                image.at<cv::Vec3f>(y, x) = kSkin * (0.78f + 0.22f * depth);
            } else {
                image.at<cv::Vec3f>(y, x) = kBackground * rowShade;
            }
        }
    }
    return image;
}

void SyntheticPhotoGenerator::drawShadow(cv::Mat& image, const cv::Mat& bodyMask) {
    // Two soft, round darkenings on body pixels only, each at most 8 to 16 % at its centre. Each
    // photograph draws its own, so they differ between the pair.
    for (int k = 0; k < 2; ++k) {
        const cv::Point2f centre(uniform(0.25f, 0.75f) * static_cast<float>(options_.width),
                                 uniform(0.2f, 0.8f) * static_cast<float>(options_.height));
        const float sigma = uniform(35.0f, 55.0f);
        const float depth = uniform(0.08f, 0.16f);
        for (int y = 0; y < image.rows; ++y) {
            for (int x = 0; x < image.cols; ++x) {
                if (bodyMask.at<uchar>(y, x) == 0) {
                    continue;
                }
                const cv::Point2f d =
                    cv::Point2f(static_cast<float>(x), static_cast<float>(y)) - centre;
                const float shade = 1.0f - depth * std::exp(-d.dot(d) / (2 * sigma * sigma));
                image.at<cv::Vec3f>(y, x) *= shade;
            }
        }
    }
}

void SyntheticPhotoGenerator::drawMole(cv::Mat& image, cv::Point2f centre, const MoleShape& shape,
                                       float angle, float scale) const {
    std::vector<cv::Point> polygon;
    for (const cv::Point2f& p : shape.outline) {
        polygon.push_back(toDrawPoint(centre + rotate(p, angle) * scale));
    }
    // The colour is sampled from the already shaded image at the mole's centre, so a mole in
    // shadow is drawn darker too.
    const cv::Vec3b skin = image.at<cv::Vec3b>(cv::Point(centre));
    // The first two channels are scaled a further 0.85 and 0.9, so the mole is not just a darker
    // copy of the skin tone.
    const cv::Scalar colour(skin[0] * shape.darkness * 0.85, skin[1] * shape.darkness * 0.9,
                            skin[2] * shape.darkness);
    cv::fillPoly(image, std::vector<std::vector<cv::Point>>{polygon}, colour, cv::LINE_AA,
                 kDrawShift);
}

void SyntheticPhotoGenerator::drawHairs(cv::Mat& image, const cv::Mat& bodyMask,
                                        const std::vector<cv::Point2f>& moles) {
    // Draws 10 to 19 hairs, giving up after 50 tries per hair.
    const int hairs = 10 + static_cast<int>(uniform(0, 10));
    // With hairs across moles allowed, the clearance drops to 0 and random hairs may cross moles
    // as well.
    const float moleClearance = options_.hairAcrossMoles ? 0.0f : 16.0f;
    for (int drawn = 0, attempt = 0; drawn < hairs && attempt < hairs * 50; ++attempt) {
        const cv::Point2f start(uniform(0, static_cast<float>(options_.width - 1)),
                                uniform(0, static_cast<float>(options_.height - 1)));
        const float length = uniform(50.0f, 130.0f);
        const float heading = uniform(0, 2 * kPi);
        const float bend = uniform(-0.6f, 0.6f);
        const std::vector<cv::Point2f> curve = hairCurve(start, length, heading, bend);
        // Every point of the curve must fall on a body pixel and be farther than the clearance
        // from every mole; otherwise the whole hair is redrawn from a new start.
        const bool usable = std::all_of(curve.begin(), curve.end(), [&](cv::Point2f p) {
            const cv::Point pixel(p);
            return pixel.inside(cv::Rect(0, 0, bodyMask.cols, bodyMask.rows)) &&
                   bodyMask.at<uchar>(pixel) != 0 && nearestDistance(p, moles) > moleClearance;
        });
        if (usable) {
            drawHair(image, curve);
            ++drawn;
        }
    }
    if (!options_.hairAcrossMoles) {
        return;
    }
    // Every fourth mole or so has a hair lying right across it.
    for (const cv::Point2f& mole : moles) {
        if (uniform(0, 1) >= 0.25f) {
            continue;
        }
        const float length = uniform(40.0f, 90.0f);
        const float heading = uniform(0, 2 * kPi);
        const cv::Point2f back(std::cos(heading), std::sin(heading));
        const float before = length * uniform(0.3f, 0.7f);
        const float bend = uniform(-0.3f, 0.3f);
        // Starting the curve 30 to 70 % of its length behind the mole along its heading makes it
        // pass over or close to the mole. The bend is small so it does not veer off, and these
        // hairs skip the body test.
        drawHair(image, hairCurve(mole - back * before, length, heading, bend));
    }
}

std::vector<cv::Point2f> SyntheticPhotoGenerator::hairCurve(cv::Point2f start, float length,
                                                            float heading, float bend) {
    std::vector<cv::Point2f> curve;
    // 21 points 1/20 of the length apart; the heading turns linearly by bend radians in total.
    for (int i = 0; i <= 20; ++i) {
        const float t = static_cast<float>(i) / 20.0f;
        const float direction = heading + bend * t;
        const cv::Point2f step(std::cos(direction), std::sin(direction));
        curve.push_back(curve.empty() ? start : curve.back() + step * (length / 20.0f));
    }
    return curve;
}

void SyntheticPhotoGenerator::drawHair(cv::Mat& image, const std::vector<cv::Point2f>& curve) {
    std::vector<cv::Point> polyline;
    for (const cv::Point2f& p : curve) {
        polyline.push_back(toDrawPoint(p));
    }
    // One pixel wide, anti-aliased and not closed.
    cv::polylines(image, std::vector<std::vector<cv::Point>>{polyline}, false, kHairColour, 1,
                  cv::LINE_AA, kDrawShift);
}

void SyntheticPhotoGenerator::drawHardShadow(cv::Mat& image, const cv::Mat& bodyMask) {
    // A cast shadow: a band across the body between two roughly parallel straight edges,
    // sharp apart from the camera's own blur.
    const float width = static_cast<float>(options_.width);
    const float height = static_cast<float>(options_.height);
    const cv::Point2f centre(uniform(0.3f, 0.7f) * width, uniform(0.2f, 0.8f) * height);
    const float heading = uniform(0, kPi);
    // A point's signed distance across the band is its offset from the centre projected on the
    // unit normal.
    const cv::Point2f normal(-std::sin(heading), std::cos(heading));
    const float near = uniform(-0.25f, 0.0f) * width;
    // The near edge lies at or before the centre, and the band is 15 to 40 % of the width across.
    const float far = near + uniform(0.15f, 0.4f) * width;
    const float depth = uniform(0.22f, 0.38f);
    for (int y = 0; y < image.rows; ++y) {
        for (int x = 0; x < image.cols; ++x) {
            const cv::Point2f d =
                cv::Point2f(static_cast<float>(x), static_cast<float>(y)) - centre;
            const float across = d.dot(normal);
            if (bodyMask.at<uchar>(y, x) != 0 && across > near && across < far) {
                // Inside the band, body pixels are darkened uniformly by 22 to 38 %, with hard
                // edges.
                image.at<cv::Vec3f>(y, x) *= 1.0f - depth;
            }
        }
    }
}

void SyntheticPhotoGenerator::applyLighting(cv::Mat& image, float gain, cv::Vec3f tint,
                                            cv::Point2f gradient) {
    for (int y = 0; y < image.rows; ++y) {
        for (int x = 0; x < image.cols; ++x) {
            // Linear ramp equal to 1 at the image centre: with gradient.x = 0.2, the left edge
            // gets 0.9 and the right edge nearly 1.1.
            const float ramp = 1.0f + gradient.x * (static_cast<float>(x) / image.cols - 0.5f) +
                               gradient.y * (static_cast<float>(y) / image.rows - 0.5f);
            cv::Vec3f& pixel = image.at<cv::Vec3f>(y, x);
            for (int c = 0; c < 3; ++c) {
                pixel[c] *= gain * tint[c] * ramp;
            }
        }
    }
}

cv::Mat SyntheticPhotoGenerator::finish(const cv::Mat& image) {
    cv::Mat noise(image.size(), CV_32FC3);
    // The noise generator is seeded from the shared engine, so the noise is also fixed by the
    // seed.
    cv::RNG rng(random_());
    rng.fill(noise, cv::RNG::NORMAL, 0.0, 1.2);
    cv::Mat noisy = image + noise;
    // Blur with sigma 0.6 softens drawn edges like a camera; converting to 8 bits then rounds and
    // clamps each value to 0 to 255.
    cv::GaussianBlur(noisy, noisy, cv::Size(0, 0), 0.6);
    cv::Mat result;
    noisy.convertTo(result, CV_8UC3);
    return result;
}

SyntheticPhotoPair SyntheticPhotoGenerator::generate() {
    SyntheticPhotoPair pair;
    const Outlines outlines = bodyOutlines();
    Outlines movedOutlines;
    for (const std::vector<cv::Point2f>& outline : outlines) {
        movedOutlines.emplace_back();
        for (const cv::Point2f& p : outline) {
            // Only the vertices are deformed, with straight polygon edges between them, so the
            // moving body is the deformed body at outline resolution.
            movedOutlines.back().push_back(deform(p));
        }
    }

    cv::Mat refImage = renderBody(outlines, pair.referenceBody);
    cv::Mat movImage = renderBody(movedOutlines, pair.movingBody);
    drawShadow(refImage, pair.referenceBody);
    drawShadow(movImage, pair.movingBody);
    if (options_.hardShadows) {
        drawHardShadow(refImage, pair.referenceBody);
        drawHardShadow(movImage, pair.movingBody);
    }

    cv::Mat distance;
    // Placement uses the reference body only; placeMoles checks separately that the deformed
    // centre lands well inside the moving photograph.
    cv::distanceTransform(pair.referenceBody, distance, cv::DIST_L2, 5);
    const int newMoles = std::max(0, options_.newMoles);
    const std::vector<cv::Point2f> centres =
        placeMoles(distance, std::max(0, options_.moleCount) + newMoles);
    // The last moles appear only later; the ones just before them are gone by then.
    const size_t firstNew = centres.size() - std::min(centres.size(), size_t(newMoles));
    const size_t firstGone =
        firstNew - std::min(firstNew, static_cast<size_t>(std::max(0, options_.goneMoles)));

    cv::Mat ref8;
    cv::Mat mov8;
    refImage.convertTo(ref8, CV_8UC3);
    // Moles and hairs are drawn on 8-bit copies, so drawMole can sample Vec3b colours; the copies
    // are converted back to float afterwards for lighting.
    movImage.convertTo(mov8, CV_8UC3);
    std::vector<cv::Point2f> refCentres;
    std::vector<cv::Point2f> movCentres;
    for (size_t i = 0; i < centres.size(); ++i) {
        SyntheticMole mole;
        mole.reference = centres[i];
        mole.moving = deform(centres[i]);
        // A shape is drawn for every mole, even one shown in only one photograph, so the sequence
        // of random draws does not depend on which moles are shown.
        MoleShape shape = makeMoleShape();
        mole.radius = 0.0f;
        for (const cv::Point2f& p : shape.outline) {
            // Radius is the farthest outline vertex from the centre before rotation, scaling or
            // growth.
            mole.radius = std::max(mole.radius, static_cast<float>(cv::norm(p)));
        }
        mole.inReference = i < firstNew;
        mole.inMoving = i < firstGone || i >= firstNew;
        // About 20 % of moles shown in both photographs grow by 25 to 50 % in the moving one.
        mole.grown = mole.inReference && mole.inMoving && uniform(0, 1) < 0.2f;
        const float growth = mole.grown ? uniform(1.25f, 1.5f) : 1.0f;
        if (mole.inReference) {
            drawMole(ref8, mole.reference, shape, 0.0f, 1.0f);
            refCentres.push_back(mole.reference);
        }
        if (mole.inMoving) {
            // The moving mole takes only the global rotation and scale, not the local bumps, plus
            // its growth.
            drawMole(mov8, mole.moving, shape, rotation_, scale_ * growth);
            movCentres.push_back(mole.moving);
        }
        pair.moles.push_back(mole);
    }
    drawHairs(ref8, pair.referenceBody, refCentres);
    // Each photograph gets independent hairs, kept clear only of the moles it shows.
    drawHairs(mov8, pair.movingBody, movCentres);

    ref8.convertTo(refImage, CV_32FC3);
    mov8.convertTo(movImage, CV_32FC3);
    // Strong lighting fixes the gain range at 30 %, a colour cast of 10 % and a gradient of 0.4;
    // otherwise the gain and gradient follow the difficulty, with a 3 % cast.
    const float gain = options_.strongLighting ? 0.3f : rangeOf(options_.deformation).gain;
    const float cast = options_.strongLighting ? 0.1f : 0.03f;
    const float falloff = options_.strongLighting ? 0.4f : gain;
    // Only the moving image is relit. The reference keeps its rendered colours, so all lighting
    // difference lies in the moving photograph.
    applyLighting(movImage, 1.0f + uniform(-gain, gain),
                  cv::Vec3f(1.0f + uniform(-cast, cast), 1.0f, 1.0f + uniform(-cast, cast)),
                  {uniform(-falloff, falloff), uniform(-falloff, falloff)});
    pair.reference = finish(refImage);
    pair.moving = finish(movImage);
    return pair;
}

} // namespace cutivo
