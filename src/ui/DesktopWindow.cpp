/*
 * Hosts one screen at a time as the central widget and swaps in the start-up, login, download,
 * main and store-problem screens as the application object asks. The showing screen is found by
 * casting the central widget, so navigation requests reach MainVC only while it is shown and are
 * dropped otherwise. The window also asks the application object before closing, shows
 * save-failure alerts, and handles the problem screen's key import and start-afresh choices; most
 * of these act only once app_ is attached.
 */
#include "ui/DesktopWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "app/AppDelegateMac.h"
#include "log/Log.h"
#include "ui/DownloadVC.h"
#include "ui/LoginVC.h"
#include "ui/MacSetupCoreDataVC.h"
#include "ui/MainVC.h"
#include "ui/StoreProblemVC.h"
#include "ui/UiServices.h"

namespace cutivo {

DesktopWindow::DesktopWindow(UiServices& services, QWidget* parent)
    : QMainWindow(parent)
    , services_(services) {
    setWindowTitle(QStringLiteral("Cutivo"));
    QIcon icon;
    // Icons in three sizes let the platform pick a sharp one wherever it shows the icon.
    for (int side : {32, 64, 256}) {
        icon.addFile(QStringLiteral(":/ui/icons/app-icon-%1.png").arg(side), QSize(side, side));
    }
    setWindowIcon(icon);
    auto* quit = new QAction(tr("Quit"), this);
    quit->setShortcut(QKeySequence::Quit);
    // Quit goes through close, so it meets the same termination check in closeEvent as the
    // window's close button.
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addAction(quit);
    // The start-up screen stays until the application object asks for another; setStartupStatus
    // reaches it only while it is the central widget.
    setContent(new MacSetupCoreDataVC);
}

void DesktopWindow::setContent(QWidget* screen) {
    // The old screen may be the sender of the signal that swaps it.
    if (QWidget* old = takeCentralWidget()) {
        old->hide();
        // Using deleteLater rather than delete lets a signal handler of the old screen finish
        // before that screen is destroyed.
        old->deleteLater();
    }
    setCentralWidget(screen);
    screen->show();
}

void DesktopWindow::setStartupStatus(const QString& status) {
    if (MacSetupCoreDataVC* startup = startupScreen()) {
        startup->setStatus(status);
    }
}

void DesktopWindow::showLoginView() {
    auto* login = new LoginVC(LoginController(LoginController::forApplication(*app_)));
    connect(login, &LoginVC::showMainRequested, this, [this] { app_->showLoggedInView(); });
    connect(login, &LoginVC::showDownloadRequested, this, [this] { app_->showDownloadView(); });
    // A notice set earlier through setKeyStoreNotice is carried over to each new login screen.
    login->setNotice(keyStoreNotice_);
    setContent(login);
    applyWindowSize(kLoginSize);
    // Focus goes to the email field only after the screen has been installed and shown.
    login->emailField()->setFocus();
}

void DesktopWindow::showDownloadView() {
    auto* download = new DownloadVC;
    setContent(download);
    applyWindowSize(kMainSize);
    // When a download service exists it drives the screen; otherwise the screen says the download
    // is unavailable, and its stop button leads on to the main screen.
    if (services_.startInitialDownload) {
        services_.startInitialDownload(*download);
    } else {
        connect(download, &DownloadVC::stopRequested, this, [this] { app_->showLoggedInView(); });
        LOG_WARNING("The initial download is not part of this build; the doctor may continue");
        download->setPhase(tr("The download is not available in this build."));
        download->setProgressRange(1);
        download->setStopButtonVisible(true);
    }
}

void DesktopWindow::showLoggedInView() {
    setContent(new MainVC(*app_, services_));
    applyWindowSize(kMainSize);
}

void DesktopWindow::applyWindowSize(QSize size) {
    setMinimumSize(size);
    // The minimum is set first, so the window cannot be shrunk below this size afterwards.
    resize(size);
}

bool DesktopWindow::isStartupScreenShowing() const {
    return startupScreen() != nullptr;
}
bool DesktopWindow::isMainShowing() const {
    return mainScreen() != nullptr;
}

void DesktopWindow::goToPatientList() {
    if (MainVC* main = mainScreen()) {
        main->goToPatientList();
    }
}

void DesktopWindow::handleNavigateToPatient(Patient* patient) {
    if (MainVC* main = mainScreen()) {
        main->handleNavigateToPatient(patient);
    }
}

void DesktopWindow::handleNavigateToMole(Mole* mole) {
    if (MainVC* main = mainScreen()) {
        main->handleNavigateToMole(mole);
    }
}

void DesktopWindow::handleNavigateToImageCompare(const QVariantMap& request) {
    if (MainVC* main = mainScreen()) {
        main->handleNavigateToImageCompare(request);
    }
}

bool DesktopWindow::confirmQuitAfterFailedSave(const QString& error) {
    LOG_ERROR("Save while quitting failed: {}", error.toStdString());
    QMessageBox alert(this);
    alert.setIcon(QMessageBox::Warning);
    alert.setText(tr("Could not save changes while quitting. Quit anyway?"));
    alert.setInformativeText(
        tr("Quitting now will lose any changes you have made since the last successful save"));
    QPushButton* quitAnyway = alert.addButton(tr("Quit anyway"), QMessageBox::AcceptRole);
    alert.addButton(tr("Cancel"), QMessageBox::RejectRole);
    alert.exec();
    // Closing the alert any other way counts as cancel, because only the quit button returns true.
    return alert.clickedButton() == quitAnyway;
}

void DesktopWindow::showStartupProblem(StartupProblem problem, const QString& message) {
    auto* screen = new StoreProblemVC(problem, message);
    connect(screen, &StoreProblemVC::quitRequested, this, &QWidget::close);
    connect(screen, &StoreProblemVC::importRequested, this,
            &DesktopWindow::importKeyFromProblemScreen);
    connect(screen, &StoreProblemVC::startAfreshRequested, this,
            &DesktopWindow::startAfreshFromProblemScreen);
    setContent(screen);
    applyWindowSize(kLoginSize);
}

void DesktopWindow::importKeyFromProblemScreen() {
    // When chooseKeyFile_ is set it replaces the file dialog.
    const QString path = chooseKeyFile_ ? chooseKeyFile_(this)
                                        : QFileDialog::getOpenFileName(
                                              this, tr("Import the store key"), QString(),
                                              tr("Key files (*.key);;All files (*)"));
    // A cancelled dialog gives an empty path, and nothing happens.
    if (path.isEmpty() || app_ == nullptr) {
        return;
    }
    QString error;
    if (!app_->importAtRestKey(path, &error)) {
        QMessageBox::warning(this, tr("Key not imported"),
                             tr("The key was not imported: %1.").arg(error));
    }
}

void DesktopWindow::startAfreshFromProblemScreen() {
    if (app_ == nullptr) {
        return;
    }
    const auto answer = QMessageBox::question(
        this, tr("Start afresh"),
        tr("The store is moved aside in its folder (nothing is deleted) and Cutivo starts with an "
           "empty store; your records are downloaded again from the platform after login. "
           "Pictures and health numbers that never reached the platform stay unreadable until "
           "the old key is imported into the set-aside store. Continue?"));
    // Any answer but Yes, including closing the question, leaves the store untouched.
    if (answer != QMessageBox::Yes) {
        return;
    }
    QString error;
    if (!app_->startAfresh(&error)) {
        QMessageBox::warning(this, tr("Not started afresh"), error);
    }
}

void DesktopWindow::setKeyStoreNotice(const QString& text) {
    keyStoreNotice_ = text;
    if (LoginVC* login = loginScreen()) {
        login->setNotice(text);
    }
}

// One alert at a time: repeated failed saves while it shows add nothing.
void DesktopWindow::showSaveProblem(SaveFailure failure, const QString& message) {
    LOG_WARNING("Save failed ({}); the doctor is told", static_cast<int>(failure));
    if (saveAlert_ != nullptr) {
        return;
    }
    saveAlert_ = new QMessageBox(QMessageBox::Warning, tr("Not saved"), message, QMessageBox::Ok,
                                 this);
    saveAlert_->setObjectName(QStringLiteral("saveProblemAlert"));
    // The alert frees itself when dismissed, and open shows it window-modal without blocking this
    // call.
    saveAlert_->setAttribute(Qt::WA_DeleteOnClose);
    saveAlert_->open();
}

void DesktopWindow::closeEvent(QCloseEvent* event) {
    // When the application object declines to terminate, the close is ignored and the window
    // stays; with no application object attached, the window closes at once.
    if (app_ != nullptr && !app_->applicationShouldTerminate()) {
        event->ignore();
        return;
    }
    event->accept();
}

MacSetupCoreDataVC* DesktopWindow::startupScreen() const {
    // qobject_cast gives null when the central widget is another screen or absent, which the
    // showing checks and the forwarding methods rely on.
    return qobject_cast<MacSetupCoreDataVC*>(centralWidget());
}
LoginVC* DesktopWindow::loginScreen() const {
    return qobject_cast<LoginVC*>(centralWidget());
}
DownloadVC* DesktopWindow::downloadScreen() const {
    return qobject_cast<DownloadVC*>(centralWidget());
}
MainVC* DesktopWindow::mainScreen() const {
    return qobject_cast<MainVC*>(centralWidget());
}
StoreProblemVC* DesktopWindow::storeProblemScreen() const {
    return qobject_cast<StoreProblemVC*>(centralWidget());
}

} // namespace cutivo
