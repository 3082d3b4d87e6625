// Prepared patches must give cv::matchTemplate's TM_CCORR_NORMED value bit for bit: the initial
// pairing picks each mole's partner by these values, so any difference could change a pair.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "engine/PatchCorrelation.h"

namespace cutivo {
namespace {

float matchTemplateValue(const cv::Mat& image, const cv::Mat& templ) {
    cv::Mat result;
    cv::matchTemplate(image, templ, result, cv::TM_CCORR_NORMED);
    return result.at<float>(0, 0);
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Patches of the kinds the pairing sees: skin with a dark blob and noise, sharpened as the
// pairing sharpens its crops (which saturates), plus flat, black, white and pure-noise patches.
std::vector<cv::Mat> patchesOfSize(cv::Size size, std::mt19937& random) {
    std::vector<cv::Mat> patches;
    const auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int k = 0; k < 24; ++k) {
        cv::Mat patch(size, CV_8UC1, cv::Scalar(uniform(90, 230)));
        cv::ellipse(patch, cv::Point(uniform(0, size.width), uniform(0, size.height)),
                    cv::Size(uniform(1, 9), uniform(1, 9)), uniform(0, 180), 0, 360,
                    cv::Scalar(uniform(10, 120)), -1, cv::LINE_AA);
        cv::Mat noise(size, CV_8UC1);
        cv::randu(noise, 0, uniform(1, 12));
        patch += noise;
        if (k % 3 == 0) {
            cv::Mat blurred;
            cv::GaussianBlur(patch, blurred, cv::Size(0, 0), 5.0);
            patch = patch * 5.5 - blurred * 4.5;
        }
        patches.push_back(patch);
    }
    cv::Mat noise(size, CV_8UC1);
    cv::randu(noise, 0, 256);
    patches.push_back(noise);
    patches.push_back(cv::Mat(size, CV_8UC1, cv::Scalar(0)));
    patches.push_back(cv::Mat(size, CV_8UC1, cv::Scalar(255)));
    patches.push_back(cv::Mat(size, CV_8UC1, cv::Scalar(1)));
    cv::Mat speck(size, CV_8UC1, cv::Scalar(0));
    speck.at<uchar>(size.height / 2, size.width / 3) = 1;
    patches.push_back(speck);
    return patches;
}

std::vector<PatchCorrelation> preparedAll(const std::vector<cv::Mat>& patches) {
    std::vector<PatchCorrelation> prepared;
    for (const cv::Mat& patch : patches) {
        prepared.emplace_back(patch);
    }
    return prepared;
}

// Every pair of patches, both ways round, at the pairing's size and at sizes whose transform
// is padded (17 and 23 are not transform-friendly sizes) or a single row.
TEST(PatchCorrelationTest, EqualsMatchTemplateBitForBit) {
    std::mt19937 random(11);
    for (const cv::Size size :
         {cv::Size(30, 30), cv::Size(17, 23), cv::Size(31, 29), cv::Size(8, 1), cv::Size(1, 9)}) {
        const std::vector<cv::Mat> patches = patchesOfSize(size, random);
        const std::vector<PatchCorrelation> prepared = preparedAll(patches);
        for (size_t i = 0; i < patches.size(); ++i) {
            for (size_t t = 0; t < patches.size(); ++t) {
                const float expected = matchTemplateValue(patches[i], patches[t]);
                const float actual = PatchCorrelation::correlate(prepared[i], prepared[t]);
                ASSERT_TRUE(sameBits(actual, expected))
                    << size << " image " << i << " template " << t << ": " << actual << " vs "
                    << expected;
            }
        }
    }
}

// A patch taken as a view into a larger crop is prepared from its own pixels only.
TEST(PatchCorrelationTest, ViewsIntoACropEqualCopies) {
    std::mt19937 random(5);
    cv::Mat crop(90, 120, CV_8UC1);
    cv::randu(crop, 0, 256);
    cv::GaussianBlur(crop, crop, cv::Size(0, 0), 2.0);
    const cv::Rect a(3, 7, 30, 30);
    const cv::Rect b(61, 40, 30, 30);
    const float expected = matchTemplateValue(crop(a).clone(), crop(b).clone());
    const float actual =
        PatchCorrelation::correlate(PatchCorrelation(crop(a)), PatchCorrelation(crop(b)));
    EXPECT_TRUE(sameBits(actual, expected)) << actual << " vs " << expected;
}

// The pairing runs the transform only for moles whose exact estimate comes within reach of the
// best one; that is sound only if every transform value lies within reach of its estimate. The
// rounding must in fact stay a hundred times smaller, on every kind of patch and size.
TEST(PatchCorrelationTest, EstimateStaysWellWithinReachOfTheTransformValue) {
    std::mt19937 random(23);
    double largest = 0.0;
    for (const cv::Size size :
         {cv::Size(30, 30), cv::Size(17, 23), cv::Size(64, 48), cv::Size(8, 1), cv::Size(1, 9)}) {
        const std::vector<cv::Mat> patches = patchesOfSize(size, random);
        const std::vector<PatchCorrelation> prepared = preparedAll(patches);
        for (size_t i = 0; i < patches.size(); ++i) {
            for (size_t t = 0; t < patches.size(); ++t) {
                const double difference =
                    std::abs(PatchCorrelation::correlate(prepared[i], prepared[t]) -
                             PatchCorrelation::estimate(prepared[i], prepared[t]));
                largest = std::max(largest, difference);
                ASSERT_LE(difference, PatchCorrelation::kEstimateReach / 100)
                    << size << " image " << i << " template " << t;
            }
        }
    }
    // Near-equal values are told apart by the transform, not the estimate: it is not a copy.
    EXPECT_GT(largest, 0.0);
}

TEST(PatchCorrelationTest, MismatchedOrMissingPatchesGiveZero) {
    const cv::Mat a(30, 30, CV_8UC1, cv::Scalar(100));
    const cv::Mat b(29, 30, CV_8UC1, cv::Scalar(100));
    EXPECT_EQ(PatchCorrelation::correlate(PatchCorrelation(a), PatchCorrelation(b)), 0.0f);
    EXPECT_EQ(PatchCorrelation::correlate(PatchCorrelation(), PatchCorrelation(a)), 0.0f);
    EXPECT_EQ(PatchCorrelation::correlate(PatchCorrelation(a), PatchCorrelation(a)), 1.0f);
    EXPECT_EQ(PatchCorrelation::estimate(PatchCorrelation(a), PatchCorrelation(b)), 0.0);
    EXPECT_EQ(PatchCorrelation::estimate(PatchCorrelation(), PatchCorrelation(a)), 0.0);
    const cv::Mat black(30, 30, CV_8UC1, cv::Scalar(0));
    EXPECT_EQ(PatchCorrelation::estimate(PatchCorrelation(black), PatchCorrelation(a)), 0.0);
    EXPECT_EQ(PatchCorrelation::correlate(PatchCorrelation(black), PatchCorrelation(a)), 0.0f);
    EXPECT_DOUBLE_EQ(PatchCorrelation::estimate(PatchCorrelation(a), PatchCorrelation(a)), 1.0);
}

} // namespace
} // namespace cutivo
