#pragma once

#include <QMainWindow>
#include <QPointer>

#include "app/ApplicationWindow.h"

namespace cutivo {

class AppDelegateMac;
class DownloadVC;
class LoginVC;
class MacSetupCoreDataVC;
class MainVC;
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

    MacSetupCoreDataVC* startupScreen() const;
    LoginVC* loginScreen() const;
    DownloadVC* downloadScreen() const;
    MainVC* mainScreen() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setContent(QWidget* screen);

    UiServices& services_;
    AppDelegateMac* app_ = nullptr;
};

} // namespace cutivo
