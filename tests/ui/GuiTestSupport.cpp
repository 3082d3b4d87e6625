/*
 * Shared helpers for the window tests. `waitFor` spins the event loop until a condition holds.
 * Screenshots, clicks and clearing of stored logins build on it. `AlertAnswerer` polls for a
 * visible message box while the test is waiting and presses the named button. `DesktopTest` runs
 * the desktop program on a temporary folder with a fixed key. It is skipped outside the test
 * keyring or without a display. Its login helpers need the order store account, clear the current
 * password, start up, then type the login.
 */
#include "GuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "core/KeychainCredentials.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"
#include "model/store/ManagedObjectContext.h"
#include "security/SecretStore.h"
#include "ui/LoginVC.h"
#include "../support/TestKeyring.h"

namespace cutivo::testing {

// The condition is checked before any waiting, so one that already holds returns at once. Each
// round processes events for up to 20 ms and waits 10 ms. False comes back only once more than
// `timeoutMs` has passed.
bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return true;
}

void saveScreenshot(QWidget* widget, const QString& name) {
    QDir().mkpath(QStringLiteral(CUTIVO_SCREENSHOT_DIR));
    // Pending events run first, so the grab shows the latest layout and text.
    QApplication::processEvents();
    const QString path = QStringLiteral(CUTIVO_SCREENSHOT_DIR "/%1.png").arg(name);
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
}

void clearStoredLogins() {
    for (const char* service :
         {KeychainCredentials::kUserService, KeychainCredentials::kOfflineService}) {
        // Removes every account listed for each of the two services.
        for (const QString& account : SecretStore::accounts(service).names) {
            SecretStore::remove(service, account);
        }
    }
}

void click(QWidget* widget) {
    // These assertions return only from `click`. The caller keeps running, but the failure is
    // recorded.
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

AlertAnswerer::AlertAnswerer(QString buttonText, QString screenshotName)
    : button_(std::move(buttonText))
    , screenshot_(std::move(screenshotName))
    , timer_(std::make_unique<QTimer>()) {
    // The timer runs from the event loop, so a box is answered only while the test spins events,
    // for example inside `waitFor`.
    timer_->setInterval(30);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        // Stops on the first visible box, so one answerer handles exactly one box.
        timer_->stop();
        seen_ = true;
        text = box->text();
        informativeText = box->informativeText();
        for (QAbstractButton* button : box->buttons()) {
            buttons << button->text();
        }
        // The screenshot is taken before the click closes the box.
        if (!screenshot_.isEmpty()) {
            saveScreenshot(box, screenshot_);
        }
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == button_) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        // With no button of that text, the test fails and the box is rejected, so the test's wait
        // is not left blocked.
        ADD_FAILURE() << "no button " << button_.toStdString();
        box->reject();
    });
    timer_->start();
}

void DesktopTest::SetUp() {
    // Skips without the test keyring or without an X display.
    if (!test::insideTestKeyring() ||
        qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << test::kNeedsTestKeyring;
    }
    clearStoredLogins();
    // The store lives in the temporary folder, and the at-rest key comes from a fixed function
    // rather than the system.
    desktop = std::make_unique<DesktopApp>(AppDelegateMac::Options{
        dir.path(), [] { return std::optional<QString>(QStringLiteral("test-key")); }});
}

void DesktopTest::TearDown() {
    desktop.reset();
    // Lets deferred deletions from the closed program run before the stored logins are cleared
    // again.
    QApplication::processEvents();
    clearStoredLogins();
}

Patient* DesktopTest::addDoctorWithPatient(const QString& email, const QString& firstName,
                                           const QString& lastName) {
    ManagedObjectContext* context = desktop->app().managedObjectContext();
    auto* doctor = context->insert<Doctor>();
    doctor->setEmail(email);
    auto* patient = Patient::patientWithEmail(QStringLiteral("patient@clinic.test"), {}, *context);
    patient->setFirstName(firstName);
    patient->setLastName(lastName);
    // Gives the doctor ownership of the patient, with the doctor as owner.
    patient->addOrUpdatePermissionWithUserOwner(doctor, Permission::Own, doctor);
    context->save();
    return patient;
}

void DesktopTest::startUp() {
    bool shown = false;
    // Connected before `start()` so the signal can't fire before anyone listens.
    QObject::connect(&desktop->app(), &AppDelegateMac::firstScreenShown,
                     [&shown] { shown = true; });
    desktop->start();
    ASSERT_TRUE(waitFor([&] { return shown; }, 10000));
    ASSERT_FALSE(window().isStartupScreenShowing());
}

void DesktopTest::typeLogin(const QString& email, const QString& password) {
    LoginVC* login = window().loginScreen();
    ASSERT_NE(login, nullptr);
    login->emailField()->clear();
    login->passwordField()->clear();
    QTest::keyClicks(login->emailField(), email);
    QTest::keyClicks(login->passwordField(), password);
    click(login->loginButton());
}

void DesktopTest::storeLoggedOutAccount(const QString& email, const QString& password) {
    // Storing the login and then clearing the current user's password leaves an account that
    // starts at the login screen.
    ASSERT_TRUE(KeychainCredentials::storeLogin(email, password));
    ASSERT_TRUE(KeychainCredentials::clearCurrentUserKeychainPassword());
}

void DesktopTest::loginOffline(const QString& email, const QString& password) {
    storeLoggedOutAccount(email, password);
    startUp();
    ASSERT_NE(window().loginScreen(), nullptr);
    typeLogin(email, password);
    ASSERT_TRUE(waitFor([&] { return window().mainScreen() != nullptr; }));
}

} // namespace cutivo::testing
