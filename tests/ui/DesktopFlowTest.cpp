// The window's screens from a first start through login, logout and quitting.
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "GuiTestSupport.h"
#include "core/KeychainCredentials.h"
#include "ui/DownloadVC.h"
#include "ui/LoginVC.h"
#include "ui/MacSetupCoreDataVC.h"
#include "ui/MainVC.h"

namespace cutivo::testing {
namespace {

// Fixed start of the login alert's informative text; the failure reason is appended after it.
const QString kLoginErrorPrefix = "Couldn't log in to Orbanex via server or offline. Error: ";

// Uses DesktopTest's window and login helpers unchanged.
class DesktopFlowTest : public DesktopTest {};

TEST_F(DesktopFlowTest, StartupScreenShowsLogoSloganAndStatus) {
    MacSetupCoreDataVC startup;
    startup.resize(ApplicationWindow::kLoginSize);
    startup.show();
    EXPECT_EQ(startup.slogan(), "Smart dermoscopy made simple.");
    EXPECT_EQ(startup.status(), "Loading data...");
    EXPECT_EQ(startup.message(), "This may take up to several minutes.");
    EXPECT_TRUE(startup.isSpinning());
    // The first QLabel child found is taken to be the logo, which must be 294 by 190 with a pixmap
    // loaded.
    const auto* logo = startup.findChild<QLabel*>();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->size(), QSize(294, 190));
    EXPECT_FALSE(logo->pixmap().isNull()) << "the logo resource is linked in";
    saveScreenshot(&startup, "01-startup");
    // The status text can be replaced while the startup screen is shown.
    startup.setStatus("Migrating data...");
    EXPECT_EQ(startup.status(), "Migrating data...");
}

TEST_F(DesktopFlowTest, FirstStartShowsLoginAtTheMainSize) {
    // The startup screen shows until startUp moves the window to its first real screen.
    EXPECT_TRUE(window().isStartupScreenShowing());
    startUp();
    LoginVC* login = window().loginScreen();
    ASSERT_NE(login, nullptr);
    // The login screen opens at 1420 by 900, and that size is also the minimum.
    EXPECT_EQ(window().size(), QSize(1420, 900));
    EXPECT_EQ(window().minimumSize(), QSize(1420, 900));
    EXPECT_EQ(login->emailField()->placeholderText(), "Email");
    EXPECT_EQ(login->passwordField()->placeholderText(), "Password");
    EXPECT_EQ(login->passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(login->loginButton()->text(), "Login");
    const auto* version = login->findChild<QLabel*>("versionLabel");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("Version %1 Beta").arg(CUTIVO_VERSION));
    saveScreenshot(&window(), "02-login");
}

TEST_F(DesktopFlowTest, WrongPasswordWithoutStoredAccountShowsLoginError) {
    startUp();
    // Answers the alert with OK and saves a screenshot of it.
    AlertAnswerer alert("OK", "03-login-error");
    typeLogin("nobody@clinic.test", "wrong");
    ASSERT_TRUE(waitFor([&] { return alert.seen(); }));
    EXPECT_EQ(alert.text, "Login Error");
    EXPECT_TRUE(alert.informativeText.startsWith(kLoginErrorPrefix))
        << alert.informativeText.toStdString();
    EXPECT_EQ(alert.buttons, QStringList{"OK"});
    ASSERT_TRUE(
        waitFor([&] { return window().loginScreen() && !window().loginScreen()->isLoggingIn(); }));
    EXPECT_TRUE(window().loginScreen()->loginButton()->isVisible());
    // A failed login leaves no username in the keychain.
    EXPECT_TRUE(KeychainCredentials::getUsernameFromKeychain().isEmpty());
}

TEST_F(DesktopFlowTest, PlatformLoginGetsTrimmedValuesAndItsFailureIsShown) {
    QStringList sent;
    LoginController::Completion pending;
    // The stub records what it was given and keeps the completion without calling it, so the login
    // stays in progress until the test completes it.
    desktop->app().services().authenticate = [&](const QString& email, const QString& password,
                                                 AppServices::Completion done) {
        sent << email << password;
        pending = std::move(done);
    };
    startUp();
    typeLogin("  nobody@clinic.test ", "wrong ");
    ASSERT_TRUE(waitFor([&] { return static_cast<bool>(pending); }));
    // Surrounding spaces are removed from both the email and the password before they are sent.
    EXPECT_EQ(sent, (QStringList{"nobody@clinic.test", "wrong"}));
    LoginVC* login = window().loginScreen();
    EXPECT_TRUE(login->isLoggingIn());
    EXPECT_FALSE(login->loginButton()->isVisible()) << "the spinner replaces the button";
    saveScreenshot(&window(), "04-login-in-progress");

    AlertAnswerer alert("OK");
    // Completing with failure shows the reason after the fixed prefix.
    pending(false, QStringLiteral("Invalid email or password"));
    ASSERT_TRUE(waitFor([&] { return alert.seen(); }));
    EXPECT_EQ(alert.informativeText, kLoginErrorPrefix + "Invalid email or password");
}

TEST_F(DesktopFlowTest, PlatformSuccessWithoutLocalPatientsOpensTheDownloadWhichMayBeRetried) {
    // The stub reports success at once, without storing any login.
    desktop->app().services().authenticate = [](const QString&, const QString&,
                                                AppServices::Completion done) {
        done(true, QStringLiteral("ok"));
    };
    startUp();
    typeLogin("dr.hale@clinic.test", "Derm 2024!");
    ASSERT_TRUE(waitFor([&] { return window().downloadScreen() != nullptr; }));
    EXPECT_EQ(window().size(), QSize(1420, 900));
    // The platform session is not real here: the patient list pull is refused, the screen stays
    // in its first phase and offers to try again.
    DownloadVC* download = window().downloadScreen();
    // The retry button only appears after the patient pull has been refused.
    ASSERT_TRUE(waitFor([&] { return download->retryButton()->isVisible(); }));
    EXPECT_EQ(download->phase(), "Downloading Patients...");
    EXPECT_FALSE(download->stopButton()->isVisible());
    EXPECT_FALSE(download->detail().isEmpty());
    saveScreenshot(&window(), "05-download-failed");
    // Retrying must end in the same refused state, with the retry button shown again.
    click(download->retryButton());
    ASSERT_TRUE(waitFor([&] { return download->retryButton()->isVisible(); }))
        << "the second attempt is refused the same way";
}

TEST_F(DesktopFlowTest, StoredAccountLogsInOfflineAndLogoutReturnsToLogin) {
    loginOffline();
    EXPECT_EQ(window().size(), QSize(1420, 900));
    EXPECT_EQ(KeychainCredentials::getUsernameFromKeychain(), "dr.hale@clinic.test")
        << "offline login makes the account current again";
    saveScreenshot(&window(), "06-main");

    click(window().mainScreen()->menuButton("Logout"));
    ASSERT_TRUE(waitFor([&] { return window().loginScreen() != nullptr; }));
    // After logout the login screen is 1320 by 900, smaller than on first start, and the stored
    // password is cleared.
    EXPECT_EQ(window().size(), QSize(1320, 900));
    EXPECT_EQ(window().minimumSize(), QSize(1320, 900));
    EXPECT_TRUE(KeychainCredentials::getPasswordFromKeychain().isEmpty());
    saveScreenshot(&window(), "07-login-after-logout");

    // Logging in again returns to the main screen at its larger size.
    typeLogin("dr.hale@clinic.test", "Derm 2024!");
    ASSERT_TRUE(waitFor([&] { return window().mainScreen() != nullptr; }));
    EXPECT_EQ(window().size(), QSize(1420, 900));
}

TEST_F(DesktopFlowTest, OfflineLoginComparesThePasswordAsTyped) {
    storeLoggedOutAccount("dr.hale@clinic.test", "Derm 2024!");
    startUp();
    AlertAnswerer alert("OK");
    // The password with a trailing space is rejected even though the stored one differs only by
    // that space.
    typeLogin("dr.hale@clinic.test", "Derm 2024! ");
    ASSERT_TRUE(waitFor([&] { return alert.seen(); }));
    EXPECT_EQ(alert.text, "Login Error");
    EXPECT_NE(window().loginScreen(), nullptr);
}

TEST_F(DesktopFlowTest, StoredLoginOpensDownloadOrMainByLocalPatients) {
    ASSERT_TRUE(KeychainCredentials::storeLogin("dr.hale@clinic.test", "Derm 2024!"));
    startUp();
    EXPECT_NE(window().downloadScreen(), nullptr) << "no patient of the doctor in the store";
    // Destroys the first application before a second is started over the same store.
    desktop.reset();

    // The second application gets the same directory and a key callback, then a doctor with a
    // patient is added before it starts.
    desktop = std::make_unique<DesktopApp>(AppDelegateMac::Options{
        dir.path(), [] { return std::optional<QString>(QStringLiteral("test-key")); }});
    addDoctorWithPatient("dr.hale@clinic.test", "Ada", "Lovelace");
    startUp();
    EXPECT_NE(window().mainScreen(), nullptr);
    EXPECT_EQ(window().size(), QSize(1420, 900));
}

TEST_F(DesktopFlowTest, PlatformSuccessWithLocalPatientsOpensMain) {
    addDoctorWithPatient("dr.hale@clinic.test", "Ada", "Lovelace");
    storeLoggedOutAccount("dr.hale@clinic.test", "Derm 2024!");
    startUp();
    ASSERT_NE(window().loginScreen(), nullptr);
    // The platform login stores the current login before it completes.
    desktop->app().services().authenticate = [](const QString& email, const QString& password,
                                                AppServices::Completion done) {
        // Stores the login before completing, as a platform login would.
        KeychainCredentials::storeLogin(email, password);
        done(true, QStringLiteral("ok"));
    };
    typeLogin("dr.hale@clinic.test", "Derm 2024!");
    ASSERT_TRUE(waitFor([&] { return window().mainScreen() != nullptr; }));
}

TEST_F(DesktopFlowTest, QuitAlertOffersQuitAnywayAndCancel) {
    startUp();
    {
        AlertAnswerer alert("Quit anyway", "08-quit-alert");
        // Answering "Quit anyway" makes the call return true, and Cancel makes it return false.
        EXPECT_TRUE(window().confirmQuitAfterFailedSave("disk full"));
        EXPECT_EQ(alert.text, "Could not save changes while quitting. Quit anyway?");
        EXPECT_EQ(
            alert.informativeText,
            "Quitting now will lose any changes you have made since the last successful save");
        EXPECT_EQ(alert.buttons, (QStringList{"Quit anyway", "Cancel"}));
    }
    AlertAnswerer cancel("Cancel");
    EXPECT_FALSE(window().confirmQuitAfterFailedSave("disk full"));
}

TEST_F(DesktopFlowTest, BecomingActiveReachesTheApplicationOnlyAfterStartUp) {
    // The state change is emitted directly rather than by a real activation.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(desktop->app().isAuthenticating()) << "ignored while the start-up screen shows";
    startUp();
    // Becoming inactive starts no authentication; only becoming active after startUp does.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(desktop->app().isAuthenticating());
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(desktop->app().isAuthenticating());
}

TEST_F(DesktopFlowTest, ClosingWithNothingUnsavedQuits) {
    startUp();
    // With nothing unsaved, close is accepted and returns true.
    EXPECT_TRUE(window().close());
}

} // namespace
} // namespace cutivo::testing
