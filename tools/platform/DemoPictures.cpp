/*
 * Produces the demo images. moleCloseUp paints a synthetic lesion pixel by pixel from a generator
 * seeded with the given seed, so the same seed and mode give the same picture. backPair hands the
 * work to the engine's SyntheticPhotoGenerator and converts its OpenCV BGR images and per-mole
 * positions into Qt types.
 */
#include "DemoPictures.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/testing/SyntheticPhotoGenerator.h"

namespace cutivo::platform {

namespace {

constexpr int kCloseUpWidth = 480;
constexpr int kCloseUpHeight = 360;
constexpr int kBackWidth = 800;
constexpr int kBackHeight = 1200;
constexpr double kPi = 3.14159265358979;

QImage fromBgr(const cv::Mat& bgr) {
    // The QImage only wraps the Mat's buffer, using its row step in bytes. convertToFormat returns
    // an image that owns its pixels, so the result does not depend on the Mat staying alive.
    const QImage view(bgr.data, bgr.cols, bgr.rows, int(bgr.step), QImage::Format_BGR888);
    return view.convertToFormat(QImage::Format_RGB32);
}

QPointF toPoint(cv::Point2f p) {
    return {p.x, p.y};
}

} // namespace

QImage DemoPictures::moleCloseUp(std::uint32_t seed, bool dermoscopic) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Values are drawn in a fixed order, so reordering these lines changes every picture for a
    // given seed. The radius is 45 or 110 pixels, scaled by 0.8 to 1.2.
    const double radius = (dermoscopic ? 110.0 : 45.0) * (0.8 + 0.4 * unit(random));
    const double elongation = 0.75 + 0.25 * unit(random);
    const double phase = unit(random) * 2 * kPi;
    const double darkness = 0.25 + 0.3 * unit(random);
    // unit() is below 1, so this gives 3 to 6 lobes.
    const int lobes = 3 + int(unit(random) * 4);
    QImage image(kCloseUpWidth, kCloseUpHeight, QImage::Format_RGB32);
    const double cx = kCloseUpWidth / 2.0;
    const double cy = kCloseUpHeight / 2.0;
    for (int y = 0; y < kCloseUpHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kCloseUpWidth; ++x) {
            // Scaling by the radius and the elongated height makes distance 1 the lesion border.
            // edge makes that border wobble by up to 12 percent, once per lobe.
            const double dx = (x - cx) / radius;
            const double dy = (y - cy) / (radius * elongation);
            const double angle = std::atan2(dy, dx);
            const double edge = 1.0 + 0.12 * std::sin(lobes * angle + phase);
            const double distance = std::hypot(dx, dy) / edge;
            // Full pigment applies up to distance 5/6, fading to none at 1. For example, distance
            // 0.9 gives (1 - 0.9) * 6 = 0.6.
            double mole = std::clamp((1.0 - distance) * 6.0, 0.0, 1.0);
            if (dermoscopic) {
                mole *= 0.8 + 0.2 * std::sin(x * 0.35) * std::sin(y * 0.35);
            }
            // Fixed per-pixel skin grain derived from the coordinates and seed, ranging from 0.95
            // to just under 1.0.
            const double grain = 0.95 + 0.05 * double((x * 7919 + y * 104729 + seed) % 97) / 97.0;
            const double shade = grain * (1.0 - mole * (1.0 - darkness));
            int r = int(224 * shade - mole * 40);
            int g = int(180 * shade - mole * 60);
            int b = int(150 * shade - mole * 60);
            // The dermoscopic view is blacked out outside a circle of radius 176 pixels around the
            // centre.
            if (dermoscopic && std::hypot(x - cx, y - cy) > kCloseUpHeight / 2.0 - 4) {
                r = g = b = 0;
            }
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

DemoBackPair DemoPictures::backPair(std::uint32_t seed, int moleCount) {
    SyntheticPhotoOptions options;
    options.width = kBackWidth;
    options.height = kBackHeight;
    options.moleCount = moleCount;
    options.deformation = Deformation::Moderate;
    options.seed = seed;
    SyntheticPhotoGenerator generator(options);
    const SyntheticPhotoPair generated = generator.generate();
    // The mole list starts empty and is filled below, one entry per generated mole in the
    // generator's order.
    DemoBackPair pair{fromBgr(generated.reference), fromBgr(generated.moving), {}};
    for (const SyntheticMole& mole : generated.moles) {
        pair.moles.push_back({toPoint(mole.reference), toPoint(mole.moving), mole.inReference,
                              mole.inMoving, mole.radius});
    }
    return pair;
}

} // namespace cutivo::platform
