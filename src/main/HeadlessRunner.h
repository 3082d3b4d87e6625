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
    void finishSync(bool loggedIn, const QString& message);

    QString keyFile_;
    bool importStarted_ = false;
    QString email_;
    QString password_;
    int uploads_ = 0;
    int pulled_ = 0;
    std::unique_ptr<InitialDownload> download_;
    int uploadFailures_ = 0;

    Mode mode_;
    QTextStream& out_;
    HeadlessWindow window_;
    AppDelegateMac app_;
    AppWiring wiring_{app_};
};

} // namespace cutivo
