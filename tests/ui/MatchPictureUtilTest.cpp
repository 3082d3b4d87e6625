// The picture sizes of mole matching: scaling for the engine and the crops of matched moles.
#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

#include "picture/MatchPictureUtil.h"
#include "picture/UtilMac.h"

namespace cutivo {
namespace {

// One scaling case: the input size and the size sizeForFBI must return.
struct SizeCase {
    QSize in;
    QSize out;
};

class SizeForFBITest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeForFBITest, PortraitsGoTo600WideAndLandscapesTo800Wide) {
    EXPECT_EQ(MatchPictureUtil::sizeForFBI(GetParam().in), GetParam().out);
}

// Pictures no wider than tall are capped at 600 wide, wider ones at 800 wide, keeping the ratio;
// smaller ones are kept as they are. For 900x600, 600*800/900 = 533.3 gives 533, and for 3000x2 a
// height of 0.53 ends as 1.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeForFBITest,
    ::testing::Values(SizeCase{{1200, 1800}, {600, 900}}, SizeCase{{600, 900}, {600, 900}},
                      SizeCase{{601, 601}, {600, 600}}, SizeCase{{1000, 1000}, {600, 600}},
                      SizeCase{{700, 699}, {700, 699}}, SizeCase{{900, 600}, {800, 533}},
                      SizeCase{{2000, 1001}, {800, 400}}, SizeCase{{800, 600}, {800, 600}},
                      SizeCase{{3000, 2}, {800, 1}}, SizeCase{{1, 1}, {1, 1}}));

// The far-corner pixel shows the whole picture was scaled, not cropped; a null picture stays null.
TEST(ImageConvertForFBITest, ScalesTheWholePictureAndKeepsSmallOnes) {
    QImage portrait(1200, 1800, QImage::Format_RGB32);
    portrait.fill(QColor(200, 100, 50));
    const QImage scaled = MatchPictureUtil::imageConvertForFBI(portrait);
    EXPECT_EQ(scaled.size(), QSize(600, 900));
    EXPECT_EQ(scaled.pixelColor(599, 899), QColor(200, 100, 50)) << "the whole picture is drawn";
    QImage small(500, 700, QImage::Format_RGB32);
    EXPECT_EQ(MatchPictureUtil::imageConvertForFBI(small).size(), small.size());
    EXPECT_TRUE(MatchPictureUtil::imageConvertForFBI(QImage()).isNull());
    EXPECT_EQ(UtilMac::imageConvertForFBI(portrait).size(), QSize(600, 900)) << "the same rule";
}

struct CropCase {
    QSize picture;
    double x;
    double y;
    QRect rect;
};

class CropRectTest : public ::testing::TestWithParam<CropCase> {};

TEST_P(CropRectTest, TheSideIsSixteenHundredthsOfTheWidthCentredOnThePoint) {
    const CropCase& c = GetParam();
    EXPECT_EQ(MatchPictureUtil::cropRectForSource(c.picture, c.x, c.y), c.rect);
}

// The side is 0.16 of the width, centred on the point given as fractions of width and height. For
// 800x1200 at (0.5, 0.5) that is a 128 side around (400, 600), so the rect starts at (336, 536).
// For 601 wide, 96.16 becomes 96 and 300.5 - 48 becomes 252. Non-finite points and an empty
// picture give an empty rect. The last case puts its centre at (300, -200), three widths right and
// two heights above.
INSTANTIATE_TEST_SUITE_P(Points, CropRectTest,
                         ::testing::Values(CropCase{{800, 1200}, 0.5, 0.5, {336, 536, 128, 128}},
                                           CropCase{{800, 1200}, 0.0, 0.0, {-64, -64, 128, 128}},
                                           CropCase{{800, 1200}, 1.0, 1.0, {736, 1136, 128, 128}},
                                           CropCase{{1000, 500}, 0.25, 0.5, {170, 170, 160, 160}},
                                           CropCase{{601, 900}, 0.5, 0.5, {252, 402, 96, 96}},
                                           CropCase{{800, 1200}, NAN, 0.5, {}},
                                           CropCase{{800, 1200}, 0.5, INFINITY, {}},
                                           CropCase{{0, 0}, 0.5, 0.5, {}},
                                           // Far outside: pulled in, the crop is then all padding.
                                           CropCase{{100, 100}, 1e12, -1e12, {292, -208, 16, 16}}));

// Every pixel says where it is.
QImage positionPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red and green hold x and y modulo 256 and blue holds their multiples of 256. Every
            // pixel of an 800x1200 picture therefore differs, and a crop pixel reveals its source
            // position.
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
        }
    }
    return picture;
}

TEST(CropImageFromSourceTest, CutsThePixelsAroundThePointAndPadsBeyondTheEdge) {
    const QImage picture = positionPicture(800, 1200);
    const QImage centre = MatchPictureUtil::cropImageFromSource(picture, 0.5, 0.5);
    ASSERT_EQ(centre.size(), QSize(128, 128));
    EXPECT_EQ(centre.pixel(64, 64), picture.pixel(400, 600));
    EXPECT_EQ(centre.pixel(0, 0), picture.pixel(336, 536));

    // At (0, 0) the crop starts at (-64, -64), so its top-left quarter lies outside the picture
    // and must be transparent, although the source has no alpha.
    const QImage corner = MatchPictureUtil::cropImageFromSource(picture, 0.0, 0.0);
    ASSERT_EQ(corner.size(), QSize(128, 128)) << "an edge crop keeps its size";
    EXPECT_EQ(corner.pixel(64, 64), picture.pixel(0, 0)) << "the mole stays in the middle";
    EXPECT_EQ(corner.pixel(127, 127), picture.pixel(63, 63));
    EXPECT_EQ(qAlpha(corner.pixel(10, 10)), 0) << "outside the photograph is transparent";

    // A point far outside gives a full-size crop that is all padding; a non-finite point gives a
    // null image.
    const QImage outside = MatchPictureUtil::cropImageFromSource(picture, 5.0, 5.0);
    ASSERT_EQ(outside.size(), QSize(128, 128));
    EXPECT_EQ(qAlpha(outside.pixel(64, 64)), 0);
    EXPECT_TRUE(MatchPictureUtil::cropImageFromSource(QImage(), 0.5, 0.5).isNull());
    EXPECT_TRUE(MatchPictureUtil::cropImageFromSource(picture, NAN, 0.5).isNull());
}

} // namespace
} // namespace cutivo
