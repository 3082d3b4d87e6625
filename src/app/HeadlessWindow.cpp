/*
 * Implements the headless window by storing each status and shown screen in fields and logging
 * them. It applies the same login and main sizes a desktop window would.
 */
#include "app/HeadlessWindow.h"

#include "log/Log.h"

namespace cutivo {

void HeadlessWindow::setStartupStatus(const QString& status) {
    status_ = status;
    LOG_INFO("{}", status.toStdString());
}

void HeadlessWindow::show(FirstScreen screen) {
    shown_ = true;
    screen_ = screen;
    LOG_INFO("Showing the {} screen", firstScreenName(screen).toStdString());
}

void HeadlessWindow::showLoginView() {
    show(FirstScreen::Login);
    applyWindowSize(kLoginSize);
}

void HeadlessWindow::showDownloadView() {
    show(FirstScreen::Download);
    applyWindowSize(kMainSize);
}

void HeadlessWindow::showLoggedInView() {
    show(FirstScreen::Main);
    applyWindowSize(kMainSize);
}

// With nobody to ask, a failed save while quitting is logged and quitting always goes ahead.
bool HeadlessWindow::confirmQuitAfterFailedSave(const QString& error) {
    LOG_ERROR("Could not save changes while quitting: {}", error.toStdString());
    return true;
}

} // namespace cutivo
