/*
 * Checks the zoom model in four ways: the starting share that reset picks from view width, picture
 * size and backing scale; the steps of zoomIn and zoomOut between that start and the closest share
 * of 0.2; how the slider value is kept in range; and the rectangle that is visible. Factors are
 * stored as negated shares, so zooming out makes the factor more negative, and -0.2 is the upper
 * end.
 */
#include <gtest/gtest.h>

#include "ui/ImageZoomModel.h"

namespace cutivo {
namespace {

struct StartCase {
    const char* name;
    double viewWidth;
    QSizeF picture;
    double backingScale;
    double share;
};

class ZoomStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(ZoomStartTest, ResetStartsAtTheRuleShare) {
    const StartCase& c = GetParam();
    ImageZoomModel zoom;
    zoom.reset(c.viewWidth, c.picture, c.backingScale);
    // Both the factor and the minimum equal the negated start share, so reset starts fully zoomed
    // out.
    EXPECT_NEAR(zoom.factor(), -c.share, 1e-9);
    EXPECT_NEAR(zoom.minZoomScale(), -c.share, 1e-9);
    EXPECT_DOUBLE_EQ(zoom.maxZoomScale(), -0.2);
    EXPECT_EQ(zoom.baseImageSize(), c.picture);
}

// Each plain-screen case (scale 1.0) has a share 0.4 above its dense-screen twin: 1.3 against 0.9,
// 1.2 against 0.8, 1.15 against 0.75. A scale of 1.5 gets the dense value.
INSTANTIATE_TEST_SUITE_P(
    Rules, ZoomStartTest,
    ::testing::Values(StartCase{"LargePictureOnPlainScreen", 600, {4000, 3000}, 1.0, 1.3},
                      StartCase{"LargePictureOnDenseScreen", 600, {4000, 3000}, 2.0, 0.9},
                      StartCase{"TallerThan3000", 600, {1200, 3500}, 2.0, 0.9},
                      StartCase{"BothSidesOver1000", 600, {2000, 1500}, 2.0, 0.8},
                      StartCase{"BothSidesOver1000PlainScreen", 600, {2000, 1500}, 1.0, 1.2},
                      // 600 / 2400 = 0.25 is below 0.3, so 1 - 0.25; the height is not over 1000.
                      StartCase{"NarrowShareFlipped", 600, {2400, 900}, 2.0, 0.75},
                      StartCase{"SmallPictureKeepsViewShare", 600, {800, 600}, 2.0, 0.75},
                      StartCase{"SmallPicturePlainScreen", 600, {800, 600}, 1.0, 1.15},
                      StartCase{"FractionalScaleIsNotPlain", 600, {4000, 3000}, 1.5, 0.9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageZoomModelTest, ZoomInStopsAtTheClosestShareAndZoomOutAtTheStart) {
    ImageZoomModel zoom;
    zoom.reset(600, {4000, 3000}, 2.0);
    zoom.zoomIn();
    // One step in from -0.9 gives -0.825, a step of 0.075. Twenty more steps stop at -0.2.
    EXPECT_NEAR(zoom.factor(), -0.825, 1e-9);
    for (int i = 0; i < 20; ++i) {
        zoom.zoomIn();
    }
    EXPECT_DOUBLE_EQ(zoom.factor(), -0.2);
    zoom.zoomOut();
    // One step out from -0.2 gives -0.275, the same step size. Zooming out stops at the start of
    // -0.9.
    EXPECT_NEAR(zoom.factor(), -0.275, 1e-9);
    for (int i = 0; i < 20; ++i) {
        zoom.zoomOut();
    }
    EXPECT_DOUBLE_EQ(zoom.factor(), -0.9);
}

TEST(ImageZoomModelTest, SliderValueIsKeptWithinTheRange) {
    ImageZoomModel zoom;
    zoom.reset(600, {4000, 3000}, 1.0);
    zoom.setSliderValue(-0.5);
    EXPECT_DOUBLE_EQ(zoom.factor(), -0.5);
    // 0.0 is clamped to -0.2, and -5.0 to the start of -1.3 on a plain screen.
    zoom.setSliderValue(0.0);
    EXPECT_DOUBLE_EQ(zoom.factor(), -0.2);
    zoom.setSliderValue(-5.0);
    EXPECT_NEAR(zoom.factor(), -1.3, 1e-9);
}

TEST(ImageZoomModelTest, VisibleRectIsTheShareOfThePictureAroundTheCentrePoint) {
    ImageZoomModel zoom;
    zoom.reset(600, {4000, 3000}, 2.0);
    zoom.setSliderValue(-0.5);
    // A factor of -0.5 shows half of 4000×3000, which is 2000×1500, centred on the given point.
    const QRectF rect = zoom.visibleRect({1000, 800});
    EXPECT_EQ(rect.size(), QSizeF(2000, 1500));
    EXPECT_EQ(rect.center(), QPointF(1000, 800));
}

} // namespace
} // namespace cutivo
