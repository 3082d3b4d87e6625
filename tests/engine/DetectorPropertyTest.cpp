// On randomly made small photographs (random sizes, bodies, moles, hairs and shadows) the
// engine's detector must give exactly what the plain step-by-step reference detector gives, and
// a matching run with either detector must give the same pairs. CUTIVO_PROPERTY_CASES sets how
// many photographs are tried (300 by default).
#include <cmath>
#include <cstdlib>
#include <random>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "engine/MoleDetector.h"
#include "engine/MoleMatching.h"
#include "engine/testing/ReferenceContrast.h"
#include "engine/testing/ReferenceDetector.h"
#include "engine/testing/SyntheticPhotoGenerator.h"

namespace cutivo {
namespace {

constexpr int kDefaultCases = 300;
constexpr int kMaxCases = 1000000;

int caseCount() {
    const char* text = std::getenv("CUTIVO_PROPERTY_CASES");
    if (text == nullptr) {
        return kDefaultCases;
    }
    const long parsed = std::strtol(text, nullptr, 10);
    return parsed > 0 && parsed <= kMaxCases ? static_cast<int>(parsed) : kDefaultCases;
}

class RandomPhotograph {
public:
    explicit RandomPhotograph(std::uint32_t seed)
        : random_(seed) {}

    int integer(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }
    double real(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }

    // A skin-coloured body on a darker background with moles, hairs and shadows, preprocessed as
    // the engine does with every photograph.
    cv::Mat make(cv::Size size) {
        const cv::Scalar background(real(30, 110), real(30, 110), real(30, 110));
        cv::Mat image(size, CV_8UC3, background);
        const double skin = real(120, 235);
        const cv::Scalar skinColour(skin * 0.7, skin * 0.82, skin);
        const cv::Point centre(size.width / 2 + integer(-size.width / 8, size.width / 8),
                               size.height / 2);
        const int width = size.width * integer(25, 48) / 100;
        const cv::Size axes(width, size.height * integer(30, 48) / 100);
        cv::ellipse(image, centre, axes, real(-10, 10), 0, 360, skinColour, -1);
        const int moles = integer(0, 12);
        for (int k = 0; k < moles; ++k) {
            // Mostly on the body, some anywhere (on the background or cut by the border).
            const bool onBody = integer(0, 3) != 0;
            const double angle = real(0, 2 * CV_PI);
            const double reach = real(0, 0.8);
            const cv::Point at =
                onBody ? centre + cv::Point(static_cast<int>(std::cos(angle) * reach * axes.width),
                                            static_cast<int>(std::sin(angle) * reach * axes.height))
                       : cv::Point(integer(0, size.width - 1), integer(0, size.height - 1));
            const double darkness = real(0.3, 0.85);
            cv::ellipse(image, at, cv::Size(integer(1, 8), integer(1, 8)), real(0, 180), 0, 360,
                        skinColour * darkness, -1, integer(0, 1) == 0 ? cv::LINE_8 : cv::LINE_AA);
        }
        const int hairs = integer(0, 4);
        for (int k = 0; k < hairs; ++k) {
            cv::line(image, cv::Point(integer(0, size.width - 1), integer(0, size.height - 1)),
                     cv::Point(integer(0, size.width - 1), integer(0, size.height - 1)),
                     cv::Scalar(40, 45, 60), 1, cv::LINE_AA);
        }
        if (integer(0, 1) == 1) {
            const cv::Rect shadow(integer(0, size.width / 2), integer(0, size.height / 2),
                                  integer(5, size.width), integer(5, size.height));
            cv::Mat part = image(shadow & cv::Rect(cv::Point(), size));
            part.convertTo(part, -1, real(0.6, 0.9));
        }
        cv::Mat noise(size, CV_8UC3);
        cv::randu(noise, 0, integer(1, 6));
        image += noise;
        return MoleDetector::preprocessImage(image);
    }

private:
    std::mt19937 random_;
};

void expectSameDetection(const cv::Mat& image, std::uint32_t seed) {
    MoleDetection optimised;
    MoleDetection reference;
    ContourList optimisedContours;
    ContourList referenceContours;
    const cv::Mat optimisedMask = MoleDetector::detectMoles(image, optimised, optimisedContours);
    const cv::Mat referenceMask =
        ReferenceDetector::detectMoles(image, reference, referenceContours);
    ASSERT_EQ(optimisedContours, referenceContours) << "seed " << seed << " size " << image.size;
    ASSERT_EQ(optimised.sorted_scores, reference.sorted_scores) << "seed " << seed;
    ASSERT_EQ(optimised.xMoles, reference.xMoles) << "seed " << seed;
    ASSERT_EQ(optimised.yMoles, reference.yMoles) << "seed " << seed;
    ASSERT_EQ(optimisedMask.size(), referenceMask.size()) << "seed " << seed;
    if (!optimisedMask.empty()) {
        ASSERT_EQ(cv::norm(optimisedMask, referenceMask, cv::NORM_INF), 0.0) << "seed " << seed;
    }
}

void expectSamePairs(const cv::Mat& reference, const cv::Mat& moving, std::uint32_t seed) {
    MoleMatching optimised(reference, moving);
    MoleMatching plain(reference, moving);
    plain.detector = &ReferenceDetector::detectMoles;
    plain.moleMeasure = &ReferenceContrast::literalMoleMeasure;
    testing::internal::CaptureStdout();
    optimised.runMatching();
    plain.runMatching();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(optimised.contours1, plain.contours1) << "seed " << seed;
    ASSERT_EQ(optimised.contours2, plain.contours2) << "seed " << seed;
    ASSERT_EQ(optimised.xRefLandmarks, plain.xRefLandmarks) << "seed " << seed;
    ASSERT_EQ(optimised.yRefLandmarks, plain.yRefLandmarks) << "seed " << seed;
    ASSERT_EQ(optimised.xMovLandmarks, plain.xMovLandmarks) << "seed " << seed;
    ASSERT_EQ(optimised.yMovLandmarks, plain.yMovLandmarks) << "seed " << seed;
    ASSERT_EQ(optimised.xRefMoles, plain.xRefMoles) << "seed " << seed;
    ASSERT_EQ(optimised.yMovMoles, plain.yMovMoles) << "seed " << seed;
    ASSERT_EQ(optimised.scores, plain.scores) << "seed " << seed;
    ASSERT_EQ(optimised.landmarksChangeValues, plain.landmarksChangeValues) << "seed " << seed;
    ASSERT_EQ(optimised.molesChangeValues, plain.molesChangeValues) << "seed " << seed;
}

TEST(DetectorPropertyTest, WindowedDetectorEqualsTheReferenceOnRandomPhotographs) {
    const int cases = caseCount();
    int withMoles = 0;
    for (int k = 0; k < cases; ++k) {
        const auto seed = static_cast<std::uint32_t>(9000 + k);
        RandomPhotograph maker(seed);
        // Small windows (up to 30 rows) take the detector's path without body mask.
        const bool window = maker.integer(0, 4) == 0;
        const cv::Size size = window ? cv::Size(maker.integer(8, 40), maker.integer(8, 30))
                                     : cv::Size(maker.integer(40, 220), maker.integer(31, 260));
        const cv::Mat image = maker.make(size);
        expectSameDetection(image, seed);
        MoleDetection detection;
        ContourList contours;
        MoleDetector::detectMoles(image, detection, contours);
        withMoles += contours.empty() ? 0 : 1;
        if (k % 5 == 0 && !window) {
            // The same body photographed again a little moved, with a mole more or less.
            const cv::Mat moved = maker.make(size);
            cv::Mat shifted;
            const cv::Mat shift =
                (cv::Mat_<double>(2, 3) << 1, 0, maker.integer(-4, 4), 0, 1, maker.integer(-4, 4));
            cv::warpAffine(image, shifted, shift, size, cv::INTER_LINEAR, cv::BORDER_REFLECT);
            expectSamePairs(image, k % 10 == 0 ? shifted : moved, seed);
        }
        if (HasFatalFailure()) {
            return;
        }
    }
    // The photographs are not all empty: many show moles.
    EXPECT_GT(withMoles, cases / 3);
}

// The body mask works its median out only where the mask depends on it. It must still equal
// the plain mask where that is hardest: a thin limb the quick guess misses, white patches away
// from the body (large enough to be taken for it, or cut by the image's corner), a body running
// off the image, and a photograph without skin in its middle column.
TEST(DetectorPropertyTest, BodyMaskEqualsTheReferenceOnHardShapes) {
    const cv::Size size(320, 480);
    const cv::Scalar background(70, 60, 55);
    const cv::Scalar skin(150, 170, 205);
    const auto shaded = [&](const cv::Mat& image) {
        cv::Mat noise(image.size(), CV_8UC3);
        cv::randu(noise, 0, 3);
        return MoleDetector::preprocessImage(image + noise);
    };
    std::vector<std::pair<const char*, cv::Mat>> cases;
    {
        cv::Mat image(size, CV_8UC3, background);
        cv::ellipse(image, {160, 240}, {70, 150}, 0, 0, 360, skin, -1);
        // A long limb two pixels wide: averaged away at a quarter of the size.
        cv::line(image, {160, 240}, {310, 20}, skin, 2);
        cv::line(image, {90, 300}, {5, 470}, skin, 3);
        cases.emplace_back("thin limbs", image);
    }
    {
        // An arm whose colour fades slowly: the flood follows it step by step, the quick guess
        // at a quarter of the size sees steps four times as big and stops.
        cv::Mat image(size, CV_8UC3, background);
        cv::ellipse(image, {160, 300}, {60, 120}, 0, 0, 360, skin, -1);
        for (int y = 20; y < 200; ++y) {
            const double fade = 0.9 * (200 - y);
            cv::line(image, {140, y}, {180, y}, skin - cv::Scalar::all(fade), 1);
        }
        cases.emplace_back("fading arm", image);
    }
    {
        cv::Mat image(size, CV_8UC3, background);
        cv::ellipse(image, {160, 240}, {40, 80}, 0, 0, 360, skin, -1);
        cv::rectangle(image, {200, 20}, {318, 300}, cv::Scalar(255, 255, 255), -1);
        cv::circle(image, {0, 479}, 12, cv::Scalar(255, 255, 255), -1);
        cv::circle(image, {30, 60}, 14, cv::Scalar(255, 255, 255), -1);
        cases.emplace_back("white patches", image);
    }
    {
        cv::Mat image(size, CV_8UC3, background);
        cv::ellipse(image, {160, 240}, {200, 300}, 0, 0, 360, skin, -1);
        cv::circle(image, {319, 0}, 30, cv::Scalar(255, 255, 255), -1);
        cases.emplace_back("body off the image", image);
    }
    {
        cv::Mat image(size, CV_8UC3, background);
        cv::ellipse(image, {60, 240}, {40, 150}, 0, 0, 360, skin, -1);
        cases.emplace_back("no skin in the middle column", image);
    }
    for (const auto& [name, image] : cases) {
        const cv::Mat processed = shaded(image);
        const cv::Mat mask = MoleDetector::makeBodyMask(processed);
        const cv::Mat reference = ReferenceDetector::makeBodyMask(processed);
        ASSERT_EQ(mask.size(), reference.size()) << name;
        EXPECT_EQ(cv::norm(mask, reference, cv::NORM_INF), 0.0) << name;
        expectSameDetection(processed, 0);
    }
}

// The photograph pair of the engine's speed measurement (800 by 1200, 150 moles): detection,
// body masks and the whole matching run equal the plain reference.
TEST(DetectorPropertyTest, TheEngineEqualsTheReferenceOnAFullSizePair) {
    SyntheticPhotoOptions options;
    options.width = 800;
    options.height = 1200;
    options.moleCount = 150;
    options.deformation = Deformation::Moderate;
    options.seed = 7;
    const SyntheticPhotoPair pair = SyntheticPhotoGenerator(options).generate();
    expectSameDetection(MoleDetector::preprocessImage(pair.reference), 7);
    expectSameDetection(MoleDetector::preprocessImage(pair.moving), 7);
    expectSamePairs(pair.reference, pair.moving, 7);

    MoleMatching engine(pair.reference, pair.moving);
    testing::internal::CaptureStdout();
    engine.runMatching();
    testing::internal::GetCapturedStdout();
    EXPECT_GT(engine.scores.size(), 100u);
}

} // namespace
} // namespace cutivo
