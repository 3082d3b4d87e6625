#pragma once

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

#include "app/AppServices.h"
#include "app/AtRestKeyKeeper.h"
#include "app/StartupProblem.h"
#include "app/ApplicationWindow.h"
#include "app/FirstScreen.h"
#include "model/LocalStore.h"

namespace cutivo {

class Doctor;
class ManagedObjectContext;
class Patient;
class RemoteLogger;
class WakeMonitor;

// The application object: the one owner of the window slot, the store and its working context,
// the current doctor and patient, and the at-rest key, for the life of the process.
class AppDelegateMac : public QObject {
    Q_OBJECT
public:
    static constexpr int kUserRole = 2;   // the current user is a doctor
    static constexpr int kLinkRole = 2;   // the desktop publishes and accepts
    static constexpr int kSyncIntervalMs = 20000;
    static constexpr double kReauthenticationSeconds = 43200.0;

    struct Options {
        QString dataDir;              // the store folder; the per-user folder when empty
        AtRestPassword atRestPassword; // the at-rest key; the key store's when empty
    };

    AppDelegateMac(ApplicationWindow& window, Options options, QObject* parent = nullptr);
    ~AppDelegateMac() override;

    AppServices& services() { return services_; }
    ApplicationWindow& window() { return window_; }

    // Start-up: migration check off the main thread, then launchSetup and the first screen.
    void start();
    void launchSetup();
    void handleInitialLaunchViewAfterSetup();
    FirstScreen decideFirstScreen();

    ManagedObjectContext* managedObjectContext();
    const LocalStore* localStore() const { return store_.get(); }
    std::optional<QString> deviceRandomData();
    AtRestKeyKeeper& atRestKey() { return keeper_; }
    bool saveAction();

    // Recovery of a store whose key the key store lost (offered by the window and the headless
    // program). Each continues the start-up when it succeeds.
    bool importAtRestKey(const QString& path, QString* error = nullptr);
    bool exportAtRestKey(const QString& path, QString* error = nullptr);
    // Moves the store aside (nothing deleted) and starts with an empty one.
    bool startAfresh(QString* error = nullptr);
    // Why start-up stopped, when it did.
    std::optional<StartupProblem> startupProblem() const { return startupProblem_; }

    // The signed-in doctor; when its record is not stored, the platform fetch is started
    // (unless `fetchWhenMissing` is false) and none is returned for now.
    Doctor* currentDoctor(bool fetchWhenMissing = true);
    void setCurrentDoctor(Doctor* doctor);
    Patient* currentPatient() const { return patient_; }
    void setCurrentPatient(Patient* patient) { patient_ = patient; }

    void showLoginView();
    void showDownloadView();
    void showLoggedInView();

    void applicationDidBecomeActive();
    void wakeupNotification();
    void userAuthenticate();
    void logoutUser();
    // The quit sequence: true when the program may quit now.
    bool applicationShouldTerminate();
    // Navigation to an object on request of the link.
    void handleNotification(const QVariantMap& userInfo);

    bool hasFinishedLaunching() const { return hasFinishedLaunching_; }
    bool isAuthenticating() const { return isAuthenticating_; }
    double authenticationTimestamp() const { return authenticationTimestamp_; }
    void setAuthenticationTimestamp(double seconds) { authenticationTimestamp_ = seconds; }
    bool isStarted() const { return started_; }

signals:
    void firstScreenShown(cutivo::FirstScreen screen);
    // Start-up stopped before the first screen; the window was told why.
    void startupStopped(cutivo::StartupProblem problem, const QString& message);
    void doctorChanged();

private:
    void finishStartup();
    void continueStartup();
    void stopStartup(StartupProblem problem);
    void connectSaveFailures();
    void setupRemoteLogging();
    bool isLoggedIn() const;

    ApplicationWindow& window_;
    Options options_;
    AppServices services_;
    std::unique_ptr<LocalStore> store_;
    bool storeOpenAttempted_ = false;
    Doctor* doctor_ = nullptr;
    Patient* patient_ = nullptr;
    AtRestKeyKeeper keeper_;
    std::optional<StartupProblem> startupProblem_;
    bool isAuthenticating_ = false;
    bool hasFinishedLaunching_ = false;
    bool started_ = false;
    double authenticationTimestamp_ = 0;
    QTimer syncTimer_;
    std::unique_ptr<WakeMonitor> wake_;
    std::unique_ptr<RemoteLogger> remoteLogger_;
};

} // namespace cutivo
