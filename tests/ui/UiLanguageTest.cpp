/*
 * Tests how the interface language is picked, installed and stored. UiLanguage::resolve takes the
 * user's choice when a translation exists, otherwise the first system language with one, ignoring
 * the region, and falls back to English. install swaps the application's translator and returns
 * the language it actually put in place. choose and chosen keep the choice in the user settings,
 * which the last test redirects to a temporary folder.
 */
#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <cctype>
#include <gtest/gtest.h>
#include <string>

#include "ui/UiLanguage.h"

namespace cutivo {
namespace {

struct ResolveCase {
    const char* chosen;
    QStringList system;
    const char* expected;
};

// The parameter's case tables follow; a choice of "de" has no translation, so the system's French
// wins.
class UiLanguageResolveTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(UiLanguageResolveTest, PicksTheChoiceThenTheFirstTranslatedSystemLanguage) {
    const ResolveCase& c = GetParam();
    EXPECT_EQ(UiLanguage::resolve(QString::fromLatin1(c.chosen), c.system), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UiLanguageResolveTest,
    ::testing::Values(ResolveCase{"", {"fr-FR"}, "fr"}, ResolveCase{"", {"es_MX"}, "es"},
                      ResolveCase{"", {"fr-CA", "en-US"}, "fr"},
                      ResolveCase{"", {"de-DE", "es-ES"}, "es"},
                      ResolveCase{"", {"de-DE", "en-GB", "fr-FR"}, "en"},
                      ResolveCase{"", {"de-DE"}, "en"}, ResolveCase{"", {}, "en"},
                      ResolveCase{"es", {"fr-FR"}, "es"}, ResolveCase{"en", {"fr-FR"}, "en"},
                      ResolveCase{"de", {"fr-FR"}, "fr"}),
    [](const ::testing::TestParamInfo<ResolveCase>& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes one; for example no choice with {"fr-CA", "en-US"} gives none_fr_CA_en_US.
        std::string name = std::string(*info.param.chosen ? info.param.chosen : "none") + "_" +
                           info.param.system.join(QLatin1Char('_')).toStdString();
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// The calls run in order and each install replaces the previous translator: Spanish must replace
// French, and English removes the translation so source texts come back.
TEST(UiLanguageTest, InstallTranslatesTheWindowAndEnglishRemovesIt) {
    const char* context = "cutivo::LoginVC";
    ASSERT_EQ(UiLanguage::install(QStringLiteral("fr")), "fr");
    EXPECT_EQ(QCoreApplication::translate(context, "Password"), "Mot de passe");
    ASSERT_EQ(UiLanguage::install(QStringLiteral("es")), "es");
    EXPECT_EQ(QCoreApplication::translate(context, "Password"), "Contraseña");
    EXPECT_EQ(QCoreApplication::translate("cutivo::SettingsVC", "Settings"), "Ajustes");
    ASSERT_EQ(UiLanguage::install(QStringLiteral("en")), "en");
    EXPECT_EQ(QCoreApplication::translate(context, "Password"), "Password");
    EXPECT_EQ(UiLanguage::install(QStringLiteral("xx")), "en") << "no translation: English";
}

TEST(UiLanguageTest, ChoiceIsStoredAndUnknownChoicesAreIgnored) {
    QTemporaryDir dir;
    // Redirects user settings into the temporary folder so the test never changes the real stored
    // choice.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    UiLanguage::choose(QStringLiteral("es"));
    EXPECT_EQ(UiLanguage::chosen(), "es");
    EXPECT_EQ(UiLanguage::nameOf(UiLanguage::chosen()), QString::fromUtf8("Español"));
    // Writing the key directly shows that chosen() only returns values it offers, here answering
    // "" for anything else.
    QSettings().setValue(QString::fromLatin1(UiLanguage::kSettingKey), QStringLiteral("../x"));
    EXPECT_EQ(UiLanguage::chosen(), "") << "a value not offered means the system's language";
    // An empty choice removes the key instead of storing an empty value.
    UiLanguage::choose({});
    EXPECT_FALSE(QSettings().contains(QString::fromLatin1(UiLanguage::kSettingKey)));
}

} // namespace
} // namespace cutivo
