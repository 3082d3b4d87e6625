/*
 * Tests the point geometry behind mole matching: quadrant assignment, the log-polar shape-context
 * histogram of a point set, the chi-square cost between histogram rows, nearest-neighbour
 * searches, the thin-plate-spline regularisation value, and outlier rejection of reference/moving
 * pairs. Each histogram row has 60 columns, 12 angle sectors for each of 5 distance rings, with
 * distances measured against the mean pairwise distance. rejectOutliers moves rejected pairs out
 * of its first two lists into its last two.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/MoleGeometry.h"

namespace cutivo {
namespace {

TEST(MoleGeometryTest, QuadrantsIncludeTheirMidlinesFirstComeFirst) {
    // The midlines are x = 5 and y = 10. A point on a midline goes to the first quadrant, in the
    // order 1 top-left, 2 bottom-left, 3 bottom-right, 4 top-right, whose closed region holds it:
    // (5, 10) is 1 and (5.5, 10) is 3.
    const cv::Mat image(21, 11, CV_8UC1); // halves 5 and 10
    struct Case {
        cv::Point2f point;
        int quadrant;
    };
    const Case cases[] = {
        {{0, 0}, 1},       {{5, 10}, 1},  {{5, 10.5f}, 2},    {{2, 20}, 2}, {{5.5f, 10}, 3},
        {{5.5f, 9.5f}, 4}, {{10, 20}, 3}, {{5.5f, 10.5f}, 3}, {{10, 0}, 4}, {{5, 0}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MoleGeometry::quadrantOf(c.point, image), c.quadrant) << c.point;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    testing::internal::CaptureStdout();
    // NaN fails every comparison, so no quadrant takes it: -1 is returned and a message is
    // printed.
    EXPECT_EQ(MoleGeometry::quadrantOf({nan, 3}, image), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "quarter == -1 !!!!\n");
}

// Column of the single neighbour of the first of two points 10 pixels apart.
int binTowards(cv::Point2f direction) {
    const cv::Mat h = MoleGeometry::shapeContext({{50, 50}, cv::Point2f(50, 50) + direction});
    for (int c = 0; c < MoleGeometry::kBins; ++c) {
        if (h.at<float>(0, c) != 0) {
            return c;
        }
    }
    return -1;
}

TEST(MoleGeometryTest, ShapeContextBinsByAngleAndLogDistance) {
    // Two points lie one mean distance apart: distance bin 3 (edges 1/8 .. 4, factor 32^(1/4)).
    constexpr int kRing3 = 12 * 3;
    EXPECT_EQ(binTowards({10, 0}), kRing3 + 0);
    // Sectors are 30 degrees wide, counted from +x towards +y: 45 degrees lands in sector 1, 90 in
    // 3 and 270 in 9.
    EXPECT_EQ(binTowards({7, 7}), kRing3 + 1);
    EXPECT_EQ(binTowards({0, 10}), kRing3 + 3);
    EXPECT_EQ(binTowards({-10, 0}), kRing3 + 6);
    EXPECT_EQ(binTowards({0, -10}), kRing3 + 9);
    EXPECT_EQ(binTowards({9.9f, -0.5f}), kRing3 + 0); // differences truncated before the angle
    // This point lies about 6 degrees below +x and wraps to the last sector, 11, whereas (9.9,
    // -0.5) truncates to (9, 0) and stays in sector 0.
    EXPECT_EQ(binTowards({10, -1}), kRing3 + 11);
}

TEST(MoleGeometryTest, ShapeContextSkipsDuplicatesAndNormalisesRows) {
    const cv::Mat h = MoleGeometry::shapeContext({{0, 0}, {0, 0}, {10, 0}});
    ASSERT_EQ(h.rows, 3);
    ASSERT_EQ(h.cols, 60);
    // Mean distance 20/3: the far point lies 1.5 means away, in distance bin 3.
    EXPECT_FLOAT_EQ(h.at<float>(0, 36), 1.0f);
    EXPECT_FLOAT_EQ(h.at<float>(1, 36), 1.0f);
    // The far point sees both duplicates at 180 degrees, sector 6 of ring 3, which is column 42;
    // the count of 2 is normalised to 1.
    EXPECT_FLOAT_EQ(h.at<float>(2, 42), 1.0f);
    for (int r = 0; r < h.rows; ++r) {
        EXPECT_FLOAT_EQ(static_cast<float>(cv::sum(h.row(r))[0]), 1.0f);
    }
}

TEST(MoleGeometryTest, APointWithoutCountedNeighboursLosesEveryComparison) {
    // Eight close points and one far away: the far one is beyond four mean distances of all.
    PointList points;
    for (int i = 0; i < 8; ++i) {
        points.emplace_back(static_cast<float>(i % 3), static_cast<float>(i / 3));
    }
    points.emplace_back(400, 0);
    const cv::Mat h = MoleGeometry::shapeContext(points);
    EXPECT_FALSE(std::isfinite(h.at<float>(8, 0)));
    const double cost = MoleGeometry::chiSquareCost(h, h, 8, 0);
    EXPECT_FALSE(cost > 0.5 || cost <= 0.5); // compares false either way
}

TEST(MoleGeometryTest, ChiSquareCostOfRows) {
    cv::Mat h = cv::Mat::zeros(2, 60, CV_32F);
    h.at<float>(0, 3) = 1.0f;
    h.at<float>(1, 3) = 0.5f;
    h.at<float>(1, 40) = 0.5f;
    // Bins that are empty in both rows add nothing, so a row compared with itself costs exactly 0.
    EXPECT_DOUBLE_EQ(MoleGeometry::chiSquareCost(h, h, 0, 0), 0.0);
    // 0.5 * ((0.5)^2 / 1.5 + (0.5)^2 / 0.5)
    EXPECT_NEAR(MoleGeometry::chiSquareCost(h, h, 0, 1), 0.5 * (0.25 / 1.5 + 0.5), 1e-9);
}

TEST(MoleGeometryTest, NearestNeighboursSkipThePointItselfAndKeepFive) {
    const PointList points{{0, 0}, {5, 0}, {1, 0}, {0, 0}, {3, 0}, {9, 0}, {2, 0}, {20, 0}};
    // The distances 1, 2, 3, 5 and 9 give indices 2, 6, 4, 1 and 5. Both points at distance 0 are
    // skipped, and the point at 20 falls beyond the fifth.
    EXPECT_EQ(MoleGeometry::nearestNeighbours({0, 0}, points), (std::vector<int>{2, 6, 4, 1, 5}));
    EXPECT_EQ(MoleGeometry::nearestNeighbours({0, 0}, {{0, 0}, {4, 0}}), std::vector<int>{1});
    EXPECT_TRUE(MoleGeometry::nearestNeighbours({0, 0}, {{0, 0}}).empty());
}

TEST(MoleGeometryTest, NearestWithinIsStrictAndTakesTheFirstOnTies) {
    const PointList points{{10, 0}, {0, 5}, {-5, 0}, {0, 15}};
    // Indices 1 and 2 both lie exactly 5 away. Radius 5 rejects both under the strict test; with
    // 5.001 the first, index 1, wins.
    EXPECT_EQ(MoleGeometry::nearestWithin({0, 0}, points, 5.0), std::nullopt);
    EXPECT_EQ(MoleGeometry::nearestWithin({0, 0}, points, 5.001), 1u);
    EXPECT_EQ(MoleGeometry::nearestWithin({0, 0}, points, 15.0), 1u);
    EXPECT_EQ(MoleGeometry::nearestWithin({0, 14}, points, 15.0), 3u);
    // (0, 15) lies exactly 15 from (0, 30), so nothing is strictly within.
    EXPECT_EQ(MoleGeometry::nearestWithin({0, 30}, points, 15.0), std::nullopt);
}

TEST(MoleGeometryTest, RegularisationIsTheSquaredMeanDistanceOfRoundedPoints) {
    EXPECT_EQ(MoleGeometry::tpsRegularisation({}), 0.0);
    EXPECT_EQ(MoleGeometry::tpsRegularisation({{3, 4}}), 0.0);
    // Rounding gives (0, 0) and (3, 4), which are 5 apart, so the result is 25.
    EXPECT_DOUBLE_EQ(MoleGeometry::tpsRegularisation({{0.4f, 0.4f}, {3.4f, 4.4f}}), 25.0);
    // The pair distances 5, 10 and 5 average 20/3, which is then squared.
    EXPECT_NEAR(MoleGeometry::tpsRegularisation({{0, 0}, {3, 4}, {6, 8}}), (20.0 / 3) * (20.0 / 3),
                1e-9);
}

// Pairs on a 4x3 grid, the moving points shifted by (5, 3).
void shiftedGrid(PointList& ref, PointList& mov) {
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            ref.emplace_back(40.0f + 60.0f * x, 40.0f + 60.0f * y);
            mov.push_back(ref.back() + cv::Point2f(5, 3));
        }
    }
}

TEST(MoleGeometryTest, OutlierRejectionKeepsAConsistentlyShiftedSet) {
    PointList ref, mov, unRef, unMov;
    shiftedGrid(ref, mov);
    // With one common shift all 12 pairs agree, and none is moved out.
    MoleGeometry::rejectOutliers(ref, mov, unRef, unMov, 300);
    EXPECT_EQ(ref.size(), 12u);
    EXPECT_TRUE(unRef.empty());
}

TEST(MoleGeometryTest, OutlierRejectionDropsAPairWithForeignNeighbours) {
    PointList ref, mov, unRef, unMov;
    shiftedGrid(ref, mov);
    // The moved point's moving-image neighbours no longer match its reference neighbours, so only
    // this pair is rejected.
    mov[0] = {230, 160}; // the top-left mole "matched" into the bottom-right corner
    const cv::Point2f wrongRef = ref[0];
    MoleGeometry::rejectOutliers(ref, mov, unRef, unMov, 300);
    ASSERT_EQ(unRef.size(), 1u);
    EXPECT_EQ(unRef[0], wrongRef);
    EXPECT_EQ(unMov[0], cv::Point2f(230, 160));
    EXPECT_EQ(ref.size(), 11u);
}

TEST(MoleGeometryTest, OutlierRejectionDropsAnyDeviationFromIdenticalDirections) {
    PointList ref, mov, unRef, unMov;
    shiftedGrid(ref, mov);
    // A one-pixel difference is enough for rejection, yet only the deviating pair goes and the
    // other eleven stay.
    mov[5] += cv::Point2f(0, 1); // one pixel off its neighbours' common direction
    const cv::Point2f deviating = ref[5];
    MoleGeometry::rejectOutliers(ref, mov, unRef, unMov, 300);
    ASSERT_EQ(unRef.size(), 1u);
    EXPECT_EQ(unRef[0], deviating);
    EXPECT_EQ(ref.size(), 11u);
}

TEST(MoleGeometryTest, APairWithoutNeighboursIsRemoved) {
    PointList ref{{10, 10}}, mov{{12, 12}}, unRef, unMov;
    // A lone pair has no neighbours to confirm its direction, so it is rejected.
    MoleGeometry::rejectOutliers(ref, mov, unRef, unMov, 100);
    EXPECT_TRUE(ref.empty());
    EXPECT_EQ(unRef.size(), 1u);
}

} // namespace
} // namespace cutivo
