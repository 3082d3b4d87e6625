// The window in the system's language (this program runs with LANG=fr_FR.UTF-8) and in the
// language chosen in Settings. Screenshots: login-fr, main-es, settings-es.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ui/DesktopWindow.h"
#include "ui/LoginVC.h"
#include "ui/MainVC.h"
#include "ui/NavigationStack.h"
#include "ui/SettingsVC.h"
#include "ui/UiLanguage.h"

namespace cutivo::testing {
namespace {

class LanguageWindowTest : public DesktopTest {
protected:
    // Runs after DesktopTest's own teardown. It clears the chosen language, installs English and
    // restores the system default locale, so later tests that expect English texts do not start in
    // French or Spanish.
    void TearDown() override {
        DesktopTest::TearDown();
        UiLanguage::choose({});
        UiLanguage::install(QStringLiteral("en"));
        QLocale::setDefault(QLocale::system());
    }

    // What a screen shows in words: labels, buttons, and the hints of empty fields.
    static QStringList visibleTexts(QWidget* screen) {
        // Only visible widgets with non-empty text count, so hidden widgets and empty hints never
        // reach the list. Labels come first, then buttons, then line-edit placeholders, and
        // duplicates are kept.
        QStringList texts;
        for (auto* label : screen->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) {
                texts << label->text();
            }
        }
        for (auto* button : screen->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && !button->text().isEmpty()) {
                texts << button->text();
            }
        }
        for (auto* field : screen->findChildren<QLineEdit*>()) {
            if (field->isVisible() && !field->placeholderText().isEmpty()) {
                texts << field->placeholderText();
            }
        }
        return texts;
    }

    static void expectNoneOf(const QStringList& shown, const QStringList& english) {
        // QStringList::contains compares whole strings. So an English word fails the test only
        // when it is a widget's entire text, not when it sits inside a longer sentence.
        for (const QString& text : english) {
            EXPECT_FALSE(shown.contains(text)) << "left in English: " << text.toStdString();
        }
    }
};

TEST_F(LanguageWindowTest, LoginScreenSpeaksTheFrenchOfTheSystem) {
    // Both assertions stop the test early. Without a French system locale the expected texts below
    // would not apply, and install() with no argument must pick "fr" from the system.
    ASSERT_EQ(QLocale::system().language(), QLocale::French) << "run with LANG=fr_FR.UTF-8";
    ASSERT_EQ(UiLanguage::install(), "fr");
    startUp();
    LoginVC* login = window().loginScreen();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->loginButton()->text(), "Connexion");
    EXPECT_EQ(login->passwordField()->placeholderText(), "Mot de passe");
    EXPECT_EQ(login->emailField()->placeholderText(), "E-mail");
    expectNoneOf(visibleTexts(login), {"Login", "Password", "Email"});
    saveScreenshot(&window(), QStringLiteral("login-fr"));
}

TEST_F(LanguageWindowTest, MainWindowSpeaksTheSpanishChosenInSettings) {
    UiLanguage::choose(QStringLiteral("es"));
    // install() returns the language it actually installed, and the explicit choice must override
    // the French system locale.
    ASSERT_EQ(UiLanguage::install(), "es") << "the choice wins over the French system";
    loginOffline();
    MainVC* main = window().mainScreen();
    ASSERT_NE(main, nullptr);
    const QStringList shown = visibleTexts(main);
    for (const char* spanish :
         {"Pacientes", "Perfil", "Ajustes", "Cerrar sesión", "Añadir paciente", "Actualizar"}) {
        // fromUtf8 is needed because "Cerrar sesión" and "Añadir paciente" contain non-ASCII
        // letters.
        EXPECT_TRUE(shown.contains(QString::fromUtf8(spanish))) << spanish;
    }
    expectNoneOf(shown, {"Patients", "Profile", "Settings", "Logout", "Add Patient", "Refresh"});
    saveScreenshot(&window(), QStringLiteral("main-es"));

    // The button is still looked up by the key "Settings" while it shows "Ajustes", so menuButton
    // does not go by the displayed text.
    click(main->menuButton(QStringLiteral("Settings")));
    auto* settings = qobject_cast<SettingsVC*>(main->navigationStack()->topScreen());
    ASSERT_NE(settings, nullptr);
    // The language row names the chosen language in that language, instead of "System language".
    EXPECT_EQ(settings->table()->item(SettingsVC::LanguageRow)->text(), "Idioma: Español");
    EXPECT_EQ(settings->table()->item(SettingsVC::LicensesRow)->text(), "Licencias");
    saveScreenshot(&window(), QStringLiteral("settings-es"));
}

} // namespace
} // namespace cutivo::testing
