/*
 * Tests how a mole's map position and facing become a body site. A column counts as the viewer's
 * right only strictly right of the map's centre line. Pixel colours are read only inside the
 * image. The front map mirrors the viewer's side into the patient's side, and the back map does
 * not. updateMoleBodySite writes the localized description and the main part name only when a site
 * is found, and the patient's gender does not change the result.
 */
#include "clinical/BodySiteLocator.h"

#include "ClinicalFixture.h"
#include "bodymap/qt/BodySiteNames.h"

#include <QImage>

#include <gtest/gtest.h>

namespace cutivo {
namespace {

using test::ClinicalFixture;

// Width 520 puts the centre line at 260. 260 itself and anything below it is the viewer's left,
// and only x above 260 is the right.
TEST(BodySiteLocatorSide, OnlyColumnsStrictlyRightOfTheCentreLineAreTheViewersRight) {
    EXPECT_EQ(BodySiteLocator::viewerSideForColumn(260.0, 520), BodySite::kSideLeft);
    EXPECT_EQ(BodySiteLocator::viewerSideForColumn(259.9, 520), BodySite::kSideLeft);
    EXPECT_EQ(BodySiteLocator::viewerSideForColumn(260.01, 520), BodySite::kSideRight);
}

// Only the four corner pixels differ from white, so each hit proves the pixel chosen.
TEST(BodySiteLocatorColor, ReadsPixelsFromTheTopLeftAndNothingOutside) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(3, 0, qRgb(10, 20, 30));
    image.setPixel(0, 2, qRgb(40, 50, 60));

    // (3.9, 0.2) reads pixel (3, 0), the pixel that contains the point.
    EXPECT_EQ(BodySiteLocator::colorAtPosition(image, {3.9, 0.2}), (RgbColor{10, 20, 30}));
    EXPECT_EQ(BodySiteLocator::colorAtPosition(image, {0, 2}), (RgbColor{40, 50, 60}));
    // x equal to the width, y equal to the height, negative coordinates (even -0.5) and NaN all
    // give no colour.
    for (const QPointF outside :
         {QPointF(4, 0), QPointF(0, 3), QPointF(-0.5, 1), QPointF(1, -2), QPointF(qQNaN(), 1)})
        EXPECT_FALSE(BodySiteLocator::colorAtPosition(image, outside)) << outside.x();
}

// A position on the 520 by 1180 map, the mole's facing, and the expected site and patient side.
struct LocatorCase {
    const char* name;
    double x;
    double y;
    qint64 facing;
    qint64 site;
    qint64 side;
};

class BodySiteLocatorTest : public ::testing::TestWithParam<LocatorCase> {};

// Positions read off the shipped maps (520 by 1180): the torso column x = 260, the thighs at
// y = 600 on either side of it, the back of the trunk at y = 500.
TEST_P(BodySiteLocatorTest, FindsTheSiteAndThePatientsSide) {
    const LocatorCase& c = GetParam();
    ClinicalFixture fixture;
    fixture.mole->setLocationX(c.x);
    fixture.mole->setLocationY(c.y);
    fixture.mole->setFacing(c.facing);

    const BodySite site = BodySiteLocator::bodySiteForMole(*fixture.mole);

    EXPECT_EQ(site.bodySite(), c.site);
    EXPECT_EQ(site.bodySiteSide(), c.side);
    // Any stored facing other than 0 is reported as kFacingBack, matching the back map that was
    // read.
    EXPECT_EQ(site.bodySiteFacing(),
              c.facing == 0 ? BodySite::kFacingFront : BodySite::kFacingBack);
}

// In OffTheBody the pixel matches no site, yet the side is still taken from the column: x = 5 is
// the viewer's left, mirrored on the front to the patient's right. OffTheMap falls outside the
// image, so no side is set either.
INSTANTIATE_TEST_SUITE_P(
    Maps, BodySiteLocatorTest,
    ::testing::Values(
        // The viewer's left on the front is the patient's right.
        LocatorCase{"FrontViewerLeftThigh", 150, 600, 0, 2, BodySite::kSideRight},
        LocatorCase{"FrontViewerRightThigh", 370, 600, 0, 2, BodySite::kSideLeft},
        // On the back the viewer and the patient share sides.
        LocatorCase{"BackViewerLeftThigh", 150, 600, 1, 2, BodySite::kSideLeft},
        LocatorCase{"BackViewerRightThigh", 370, 600, 1, 2, BodySite::kSideRight},
        // Any non-zero facing reads the back map.
        LocatorCase{"OtherFacingIsBack", 150, 600, 3, 2, BodySite::kSideLeft},
        // Exactly on the centre line counts as the viewer's left, before mirroring.
        LocatorCase{"BackCentreLine", 260, 500, 1, BodySite::kBack, BodySite::kSideLeft},
        LocatorCase{"BackRightOfCentreLine", 261, 500, 1, BodySite::kBack, BodySite::kSideRight},
        LocatorCase{"FrontCentreLineMirrored", 260, 500, 0, 3, BodySite::kSideRight},
        LocatorCase{"OffTheBody", 5, 5, 0, BodySite::kNoSite, BodySite::kSideRight},
        LocatorCase{"OffTheMap", 900, 4000, 1, BodySite::kNoSite, BodySite::kSideNone}),
    [](const ::testing::TestParamInfo<LocatorCase>& info) { return info.param.name; });

// On the back, x = 150 is the viewer's left and so the patient's left, which gives the left thigh.
// The stored text matches the description in BodySiteNames' default lexicon.
TEST(BodySiteLocatorMole, StoresTheLocalizedSiteAndItsMainPart) {
    ClinicalFixture fixture;
    fixture.mole->setLocationX(150);
    fixture.mole->setLocationY(600);
    fixture.mole->setFacing(1);

    EXPECT_TRUE(BodySiteLocator::updateMoleBodySite(*fixture.mole));

    const BodySite leftThighBack =
        BodySite::initWithBodySite(2, BodySite::kSideLeft, BodySite::kFacingBack);
    EXPECT_EQ(fixture.mole->bodySite(), BodySiteNames::localizedDescription(leftThighBack));
    EXPECT_EQ(fixture.mole->bodySiteMain(), "Thigh");
}

// The fixture's mole starts with the site text "Left Forearm". A failed lookup returns false and
// leaves both texts as they were.
TEST(BodySiteLocatorMole, NoSiteUnderTheMoleKeepsItsTexts) {
    ClinicalFixture fixture;
    fixture.mole->setBodySiteMain("Forearm");
    fixture.mole->setLocationX(5);
    fixture.mole->setLocationY(5);

    EXPECT_FALSE(BodySiteLocator::updateMoleBodySite(*fixture.mole));

    EXPECT_EQ(fixture.mole->bodySite(), "Left Forearm");
    EXPECT_EQ(fixture.mole->bodySiteMain(), "Forearm");
}

// The gender is switched inside the loop, so each facing compares a gender-1 result with a
// gender-2 result at the same point, x = 370, y = 600.
TEST(BodySiteLocatorMole, FemalePatientsAreLocatedOnTheSameMaps) {
    ClinicalFixture fixture;
    for (const qint64 facing : {0, 1}) {
        fixture.patient->setGender(1);
        fixture.mole->setFacing(facing);
        fixture.mole->setLocationX(370);
        fixture.mole->setLocationY(600);
        const BodySite male = BodySiteLocator::bodySiteForMole(*fixture.mole);
        fixture.patient->setGender(2);
        EXPECT_EQ(BodySiteLocator::bodySiteForMole(*fixture.mole), male) << facing;
        EXPECT_EQ(male.bodySite(), 2);
    }
}

} // namespace
} // namespace cutivo
