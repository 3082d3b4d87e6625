/*
 * Pins down how BodySite reads tags, how initWithBodySite mirrors sides, how colours map to sites,
 * the English descriptions, and how stored description text is parsed back. A tag's hundreds digit
 * picks a row and its last digits pick an entry in that row. Rows 1, 2, 3 and 4 carry facings 0,
 * 1, 3 and 2. Tags past the end of a row or outside every row give site -1 and side -1. Tags
 * inside a known row keep that row's facing, and other tags get facing 0.
 */
#include "bodymap/BodySite.h"
#include "bodymap/BodySiteTagMapping.h"

#include <gtest/gtest.h>

namespace cutivo {
namespace {

// A tag and the site, side and facing the tag must yield.
struct TagCase {
    std::int64_t tag, site, side, facing;
};

class BodySiteTagTest : public ::testing::TestWithParam<TagCase> {};

// The side read from a tag is stored as it is, with no mirroring. Tag 101 keeps side 1 and still
// describes as "Right Arm - Front".
TEST_P(BodySiteTagTest, storesThePatientsSide) {
    const TagCase c = GetParam();
    const BodySite site = BodySite::determineBodySiteWithTag(c.tag);
    EXPECT_EQ(site.bodySite(), c.site);
    EXPECT_EQ(site.bodySiteSide(), c.side);
    EXPECT_EQ(site.bodySiteFacing(), c.facing);
}

// Tag 108 and tag 306 run past the end of their rows. Tag 306 keeps row 3's facing, 3, while 500
// and -5 fall back to facing 0. A two-digit tag such as 7 is expected to read like 107.
INSTANTIATE_TEST_SUITE_P(
    Tags, BodySiteTagTest,
    ::testing::Values(TagCase{100, 11, -1, 0}, TagCase{101, 9, 1, 0}, TagCase{102, 12, -1, 0},
                      TagCase{103, 9, 0, 0}, TagCase{104, 2, 1, 0}, TagCase{105, 2, 0, 0},
                      TagCase{106, 1, 1, 0}, TagCase{107, 1, 0, 0}, TagCase{201, 9, 0, 1},
                      TagCase{203, 9, 1, 1}, TagCase{206, 1, 0, 1}, TagCase{207, 1, 1, 1},
                      TagCase{300, 11, -1, 3}, TagCase{301, 12, -1, 3}, TagCase{302, 2, 1, 3},
                      TagCase{303, 2, 0, 3}, TagCase{304, 1, 1, 3}, TagCase{305, 1, 0, 3},
                      TagCase{402, 2, 0, 2}, TagCase{403, 2, 1, 2}, TagCase{404, 1, 0, 2},
                      TagCase{405, 1, 1, 2},
                      // outside the rows and ranges
                      TagCase{108, -1, -1, 0}, TagCase{306, -1, -1, 3}, TagCase{500, -1, -1, 0},
                      TagCase{7, 1, 0, 0}, TagCase{-5, -1, -1, 0}));

// Sides 0 and 1 swap only on facings 0 and 2. Facings 1 and 3 keep the given side. Any side other
// than 0 or 1, such as -1 or 5, passes through on every facing.
TEST(BodySite, mirrorsFrontAndRightViewsOnly) {
    EXPECT_EQ(BodySite::initWithBodySite(9, 0, 0).bodySiteSide(), 1);
    EXPECT_EQ(BodySite::initWithBodySite(9, 1, 2).bodySiteSide(), 0);
    EXPECT_EQ(BodySite::initWithBodySite(9, 0, 1).bodySiteSide(), 0);
    EXPECT_EQ(BodySite::initWithBodySite(9, 0, 3).bodySiteSide(), 0);
    EXPECT_EQ(BodySite::initWithBodySite(9, -1, 0).bodySiteSide(), -1);
    EXPECT_EQ(BodySite::initWithBodySite(9, 5, 0).bodySiteSide(), 5);
}

// The rows are tags 100–107, 200–207, 300–305 and 400–405, so rows start at indices 0, 8 and 16
// and the total is 8 + 8 + 6 + 6 = 28.
TEST(BodySite, createsTheTwentyEightMappingsInTagOrder) {
    const auto mappings = BodySite::createAllBodySiteTagMapping();
    ASSERT_EQ(mappings.size(), 28u);
    EXPECT_EQ(mappings.front().bodySiteTag, 100);
    EXPECT_EQ(mappings[8].bodySiteTag, 200);
    EXPECT_EQ(mappings[16].bodySiteTag, 300);
    EXPECT_EQ(mappings.back().bodySiteTag, 405);
    for (const auto& mapping : mappings) {
        EXPECT_EQ(mapping.bodySiteObj, BodySite::determineBodySiteWithTag(mapping.bodySiteTag));
        EXPECT_EQ(mapping.imageCount, 0);
    }
}

// A colour must match a site's colour exactly. White, and a colour one unit off a site colour,
// both give 13, the no-site value. Every site from 0 to 12 round-trips through colorForBodySite.
TEST(BodySite, findsTheSiteOfAColour) {
    EXPECT_EQ(BodySite::bodySiteForColor({0xCC, 0x00, 0x00}), 0);
    EXPECT_EQ(BodySite::bodySiteForColor({0x33, 0x33, 0x99}), 10);
    EXPECT_EQ(BodySite::bodySiteForColor({0x00, 0x00, 0x00}), 12);
    EXPECT_EQ(BodySite::bodySiteForColor({0xFF, 0xFF, 0xFF}), 13);
    EXPECT_EQ(BodySite::bodySiteForColor({0xCC, 0x00, 0x01}), 13);
    for (std::int64_t site = 0; site < 13; ++site)
        EXPECT_EQ(BodySite::bodySiteForColor(*BodySite::colorForBodySite(site)), site);
    // initWithColor applies the same mirroring as initWithBodySite: side 0 with facing 0 becomes
    // side 1.
    const BodySite fromColor = BodySite::initWithColor({0x33, 0x99, 0x00}, 0, 0);
    EXPECT_EQ(fromColor.bodySite(), 9);
    EXPECT_EQ(fromColor.bodySiteSide(), 1);
}

// Descriptions use the side after mirroring: side 0 is "Left" and side 1 is "Right". Site 4 is the
// bare "Back". Site 3 keeps its facing as "Stomach - Back".
TEST(BodySite, describesInEnglish) {
    EXPECT_EQ(BodySite::initWithBodySite(9, 0, 1).description(), "Left Arm - Back");
    EXPECT_EQ(BodySite::determineBodySiteWithTag(101).description(), "Right Arm - Front");
    EXPECT_EQ(BodySite::initWithBodySite(11, -1, 2).description(), "Head - Right");
    EXPECT_EQ(BodySite::initWithBodySite(4, 0, 1).description(), "Back");
    EXPECT_EQ(BodySite::initWithBodySite(3, 0, 1).description(), "Stomach - Back");
    // An unknown facing such as 7 leaves the dash and an empty facing text.
    EXPECT_EQ(BodySite::initWithBodySite(12, -1, 7).description(), "Torso - ");
    // Site 13 and unknown tags have no part, so both the description and the main part are empty.
    EXPECT_EQ(BodySite::initWithBodySite(13, 0, 0).description(), "");
    EXPECT_EQ(BodySite::determineBodySiteWithTag(999).description(), "");
    EXPECT_EQ(BodySite::initWithBodySite(13, 0, 0).bodySiteMain(), "");
    // The main part carries no side word, whatever the side.
    EXPECT_EQ(BodySite::initWithBodySite(8, 1, 0).bodySiteMain(), "Forearm");
}

// dropFacingFromBodySiteString cuts at " - " and keeps the space before it. Text without the
// separator, including empty text, is returned unchanged.
TEST(BodySite, reducesStoredTextsToThePartName) {
    EXPECT_EQ(BodySite::dropFacingFromBodySiteString("Left Arm - Front"), "Left Arm ");
    EXPECT_EQ(BodySite::dropFacingFromBodySiteString("Back"), "Back");
    EXPECT_EQ(BodySite::dropFacingFromBodySiteString(""), "");
    EXPECT_EQ(BodySite::dropFacingFromBodySiteString("Avant-bras, côté droit - Devant"),
              "Avant-bras, côté droit ");
    // bodySiteMainFromBodySite also drops a leading English side word, so "Right Thigh - Back"
    // gives "Thigh" and "Head - " gives "Head".
    EXPECT_EQ(BodySite::bodySiteMainFromBodySite("Left Arm - Front"), "Arm");
    EXPECT_EQ(BodySite::bodySiteMainFromBodySite("Right Thigh - Back"), "Thigh");
    EXPECT_EQ(BodySite::bodySiteMainFromBodySite("Head - "), "Head");
    EXPECT_EQ(BodySite::bodySiteMainFromBodySite(""), "");
}

// Under French rules, a part whose translation starts with "La " gets the side word in agreeing
// form. "droit" becomes "droite", and "gauche" stays as it is.
TEST(BodySite, appliesFeminineAgreementForNamesWithTheArticle) {
    // Every key except the three faked entries comes back unchanged, which is why "Front" stays
    // untranslated in the expected texts.
    const BodySiteLexicon french(BodySiteLexicon::Rules::French, [](std::string_view key) {
        if (key == "Hand")
            return std::string("La main");
        if (key == "Right %@")
            return std::string("%@ droit");
        if (key == "Left %@")
            return std::string("%@ gauche");
        return std::string(key);
    });
    EXPECT_EQ(BodySite::initWithBodySite(7, 0, 0).localizedDescription(french),
              "La main droite - Front");
    EXPECT_EQ(BodySite::initWithBodySite(7, 1, 0).localizedDescription(french),
              "La main gauche - Front");
    // Facing 1 keeps side 1, so the text reads droite. The back facing text is "L'arrière", and
    // facing 2 leaves nothing after the dash.
    EXPECT_EQ(BodySite::initWithBodySite(7, 1, 1).localizedDescription(french),
              "La main droite - L'arrière");
    EXPECT_EQ(BodySite::initWithBodySite(7, 1, 2).localizedDescription(french),
              "La main gauche - ");
}

} // namespace
} // namespace cutivo
