/*
 * Declares the headless window. Screen changes, size and status are kept in fields that callers
 * can read back. The navigation, key-notice and problem hooks keep ApplicationWindow's empty
 * defaults.
 */
#pragma once

#include "app/ApplicationWindow.h"
#include "app/FirstScreen.h"

namespace cutivo {

// The window of the headless program: it remembers and logs what would be shown.
class HeadlessWindow : public ApplicationWindow {
public:
    void setStartupStatus(const QString& status) override;
    void showLoginView() override;
    void showDownloadView() override;
    void showLoggedInView() override;
    void applyWindowSize(QSize size) override { size_ = size; }
    // The startup screen counts as showing until the first show call, whichever screen that shows.
    bool isStartupScreenShowing() const override { return !shown_; }
    bool isMainShowing() const override { return shown_ && screen_ == FirstScreen::Main; }
    bool confirmQuitAfterFailedSave(const QString& error) override;

    bool hasShownAScreen() const { return shown_; }
    FirstScreen screen() const { return screen_; }
    QSize size() const { return size_; }
    const QString& status() const { return status_; }

private:
    void show(FirstScreen screen);

    bool shown_ = false;
    // Login is only the initial value, so check hasShownAScreen before relying on screen().
    FirstScreen screen_ = FirstScreen::Login;
    QSize size_;
    QString status_;
};

} // namespace cutivo
