/*
 * Checks that body-site descriptions and part names come out in the lexicon chosen by a language
 * tag, for bare tags and tags with a region suffix. The German tag is expected to give the English
 * text. The parameterised case builds a site from raw site, side and facing numbers and compares
 * its localized description with the exact UTF-8 text. Two further tests check that the French and
 * Spanish part names differ from the English keys, and that every stored description turns back
 * into its localized part name.
 */
#include "bodymap/qt/BodySiteNames.h"

#include <gtest/gtest.h>

namespace cutivo {
namespace {

// One expected description: a language tag, the raw numbers passed to initWithBodySite, and the
// exact text.
struct NameCase {
    const char* language;
    std::int64_t site, side, facing;
    const char* text;
};

class BodySiteNamesTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(BodySiteNamesTest, describesInTheLanguage) {
    const NameCase c = GetParam();
    // initWithBodySite mirrors side 0 and 1 on facings 0 and 2, so the side described can differ
    // from c.side: site 9 with side 0 and facing 0 reads "Right Arm".
    const BodySite site = BodySite::initWithBodySite(c.site, c.side, c.facing);
    EXPECT_EQ(
        BodySiteNames::localizedDescription(site, BodySiteNames::lexiconForLanguage(c.language)),
        QString::fromUtf8(c.text));
}

// Side -1 gives no side words. A facing with no word leaves nothing after the dash, as facing 2 in
// French and facing 3 in Spanish do. Site 10, site 4 and site 3 facing front come out as the bare
// part name with no dash.
INSTANTIATE_TEST_SUITE_P(
    Languages, BodySiteNamesTest,
    ::testing::Values(NameCase{"en-US", 9, 0, 0, "Right Arm - Front"},
                      NameCase{"de", 11, -1, 3, "Head - Left"},
                      NameCase{"fr-FR", 9, 0, 0, "Bras, côté droit - Devant"},
                      NameCase{"fr", 7, 0, 1, "Main, côté gauche - L'arrière"},
                      NameCase{"fr-CA", 8, 1, 1, "Avant-bras, côté droit - L'arrière"},
                      NameCase{"fr", 11, -1, 2, "Tête - "}, NameCase{"fr", 10, -1, 0, "Visage"},
                      NameCase{"fr", 4, -1, 1, "Dos"},
                      NameCase{"es-ES", 1, 0, 0, "Pierna, lado derecho - Frente"},
                      NameCase{"es", 2, 1, 1, "Muslo, lado derecho - Atrás"},
                      NameCase{"es-MX", 3, -1, 0, "Abdomen"},
                      NameCase{"es", 6, -1, 3, "Cuello - "}));

// Both lists hold the 13 part names in the same index order as the English bodySiteTexts().
TEST(BodySiteNames, partNamesInEveryLanguage) {
    const auto french = BodySite::bodySiteTextsLocalized(BodySiteNames::lexiconForLanguage("fr"));
    const auto spanish = BodySite::bodySiteTextsLocalized(BodySiteNames::lexiconForLanguage("es"));
    ASSERT_EQ(french.size(), 13u);
    for (std::size_t i = 0; i < 13; ++i) {
        EXPECT_NE(french[i], std::string(BodySite::bodySiteTexts()[i])) << i;
        // Only the Spanish "Torso" entry may equal its English key; every other Spanish name and
        // all 13 French names must differ from it.
        if (BodySite::bodySiteTexts()[i] != "Torso") {
            EXPECT_NE(spanish[i], std::string(BodySite::bodySiteTexts()[i])) << i;
        }
    }
    // In French, facing 1 and the back part share the word "Dos".
    EXPECT_EQ(BodySite::bodySiteFacingToString(1, BodySiteNames::lexiconForLanguage("fr")), "Dos");
    EXPECT_EQ(BodySite::bodySiteFacingToString(0, BodySiteNames::lexiconForLanguage("es")),
              "Frente");
}

// For each mapped site, the lexicon-aware parser must strip the localized side and facing words
// from the site's localized description and leave only the translated part name.
TEST(BodySiteNames, storedTextsReduceToThePartName) {
    for (const char* language : {"en", "fr", "es"}) {
        const BodySiteLexicon& lexicon = BodySiteNames::lexiconForLanguage(language);
        for (const auto& mapping : BodySite::createAllBodySiteTagMapping()) {
            const BodySite& site = mapping.bodySiteObj;
            // A site without a part has no name to recover, so it is skipped.
            if (!site.hasPart())
                continue;
            // The expected name is the lexicon's text for the English key at the site's index.
            const std::string name =
                lexicon.text(BodySite::bodySiteTexts()[std::size_t(site.bodySite())]);
            EXPECT_EQ(
                BodySite::bodySiteMainFromBodySite(site.localizedDescription(lexicon), lexicon),
                name)
                << language << " " << mapping.bodySiteTag;
        }
    }
}

} // namespace
} // namespace cutivo
