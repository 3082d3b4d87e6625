#pragma once

#include <QObject>
#include <QTextStream>
#include <memory>

#include "app/AppDelegateMac.h"
#include "app/AppWiring.h"
#include "app/HeadlessWindow.h"

namespace cutivo {

class InitialDownload;

// Runs the application spine without a window: start-up, the first-screen decision, and then
// either one answer (--print-first-screen, --list-patients) or the event loop.
class HeadlessRunner : public QObject {
    Q_OBJECT
public:
    enum class Mode { Run, PrintFirstScreen, ListPatients, Login, SyncOnce, ImportKey, ExportKey };

    HeadlessRunner(Mode mode, AppDelegateMac::Options options, QTextStream& out);
    ~HeadlessRunner() override;
    void start();
    // Credentials for the login mode.
    void setLogin(const QString& email, const QString& password);
    // The key file of the import and export modes.
    void setKeyFile(const QString& path) { keyFile_ = path; }
    AppDelegateMac& app() { return app_; }

private:
    void afterFirstScreen(FirstScreen screen);
    void afterStartupStopped(StartupProblem problem, const QString& message);
    void importKey();
    void exportKey();
    void listPatients();
    void login();
    void syncOnce();
    void pullThenUpload();
    void upload();
    void runPass();
    void afterPass();
    // Ends --sync-once: exit 0 only when every request succeeded, nothing is left due and the
    // store took everything; otherwise one line says why.
    void finishSync(bool loggedIn, const QString& message);

    static constexpr int kMaxPasses = 8;

    QString keyFile_;
    bool importStarted_ = false;
    QString email_;
    QString password_;
    int uploads_ = 0;
    int pulled_ = 0;
    std::unique_ptr<InitialDownload> download_;
    int uploadFailures_ = 0;
    QString firstUploadFailure_;
    int passes_ = 0;
    int succeededInPass_ = 0;
    bool passRunning_ = false;
    QStringList problems_;

    Mode mode_;
    QTextStream& out_;
    HeadlessWindow window_;
    AppDelegateMac app_;
    AppWiring wiring_{app_};
};

} // namespace cutivo
