#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <functional>

#include "app/ApplicationWindow.h"

namespace cutivo {

class AppDelegateMac;
class DownloadVC;
class LoginVC;
class MacSetupCoreDataVC;
class MainVC;
class StoreProblemVC;
struct UiServices;

// The program's one window. Its content is swapped whole between the start-up, login,
// download and main screens, as the application object asks.
class DesktopWindow : public QMainWindow, public ApplicationWindow {
    Q_OBJECT
public:
    explicit DesktopWindow(UiServices& services, QWidget* parent = nullptr);

    // The application object this window serves; set once, before it starts.
    void attach(AppDelegateMac& app) { app_ = &app; }

    void setStartupStatus(const QString& status) override;
    void showLoginView() override;
    void showDownloadView() override;
    void showLoggedInView() override;
    void applyWindowSize(QSize size) override;
    bool isStartupScreenShowing() const override;
    bool isMainShowing() const override;
    void goToPatientList() override;
    void handleNavigateToPatient(Patient* patient) override;
    void handleNavigateToMole(Mole* mole) override;
    void handleNavigateToImageCompare(const QVariantMap& request) override;
    bool confirmQuitAfterFailedSave(const QString& error) override;
    void showStartupProblem(StartupProblem problem, const QString& message) override;
    void setKeyStoreNotice(const QString& text) override;
    void showSaveProblem(SaveFailure failure, const QString& message) override;

    // The file chooser of the key import; tests replace it.
    void setKeyFileChooser(std::function<QString(QWidget*)> chooser) {
        chooseKeyFile_ = std::move(chooser);
    }

    MacSetupCoreDataVC* startupScreen() const;
    LoginVC* loginScreen() const;
    DownloadVC* downloadScreen() const;
    MainVC* mainScreen() const;
    StoreProblemVC* storeProblemScreen() const;
    // The open "not saved" alert, if one is showing.
    QMessageBox* saveProblemAlert() const { return saveAlert_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setContent(QWidget* screen);

    void importKeyFromProblemScreen();
    void startAfreshFromProblemScreen();

    UiServices& services_;
    AppDelegateMac* app_ = nullptr;
    QString keyStoreNotice_;
    QPointer<QMessageBox> saveAlert_;
    std::function<QString(QWidget*)> chooseKeyFile_;
};

} // namespace cutivo
