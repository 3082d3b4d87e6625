#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include <QTemporaryDir>

#include "ui/DesktopApp.h"

class QWidget;

namespace cutivo {
class Patient;
}

namespace cutivo::testing {

// Processes events until the condition holds or the time is up; returns the condition.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
// Saves the widget's picture as <build>/screenshots/<name>.png.
void saveScreenshot(QWidget* widget, const QString& name);
// Removes every stored login of both key-store services.
void clearStoredLogins();
// Clicks the widget's centre with the left button.
void click(QWidget* widget);

// Answers the next modal message box with the button of that text, keeping what it showed.
class AlertAnswerer {
public:
    AlertAnswerer(QString buttonText, QString screenshotName = {});
    bool seen() const { return seen_; }
    QString text, informativeText;
    QStringList buttons;

private:
    QString button_;
    QString screenshot_;
    bool seen_ = false;
    std::unique_ptr<QTimer> timer_;
};

// A desktop program on a throwaway store folder with a fixed at-rest key.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program and waits for its first screen.
    void startUp();
    // Types the credentials into the login screen and presses "Login".
    void typeLogin(const QString& email, const QString& password);
    // A stored account, then logged out so that the login screen shows.
    static void storeLoggedOutAccount(const QString& email, const QString& password);
    // From a first start to the main screen through the offline login.
    void loginOffline(const QString& email = "dr.hale@clinic.test",
                      const QString& password = "Derm 2024!");

    // A doctor with one own patient in the store, saved.
    Patient* addDoctorWithPatient(const QString& email, const QString& firstName,
                                  const QString& lastName);

    DesktopWindow& window() { return desktop->window(); }

    QTemporaryDir dir;
    std::unique_ptr<DesktopApp> desktop;
};

} // namespace cutivo::testing
