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

// The body mask's median is worked out in bands; whatever the number of bands and the image's
// shape (rows fewer than the kernel, odd heights, one band per kernel), it is cv::medianBlur's.
TEST(DetectorPropertyTest, BandedMedianEqualsTheWholeImageMedian) {
    std::mt19937 random(77);
    for (const cv::Size size : {cv::Size(37, 5), cv::Size(40, 19), cv::Size(61, 38),
                                cv::Size(90, 77), cv::Size(33, 240), cv::Size(257, 131)}) {
        cv::Mat image(size, CV_8UC3);
        cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(256));
        // Flat stretches too, as on skin.
        cv::rectangle(image, {3, size.height / 3}, {size.width / 2, size.height - 2},
                      cv::Scalar(181, 140, 120), -1);
        for (const int kernel : {3, 7, 19}) {
            cv::Mat whole;
            cv::medianBlur(image, whole, kernel);
            for (const int bands : {1, 2, 3, 7, 64}) {
                const cv::Mat banded = MoleDetector::bandedMedian(image, kernel, bands);
                ASSERT_EQ(banded.size(), whole.size());
                ASSERT_EQ(cv::norm(banded, whole, cv::NORM_INF), 0.0)
                    << size << " kernel " << kernel << " bands " << bands;
            }
        }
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
