// The Cutivo application. With --headless the same spine runs without a window.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <csignal>

#include "HeadlessRunner.h"
#include "app/AppSettings.h"
#include "log/Log.h"

namespace {

void quitOnSignal(int) { QCoreApplication::quit(); }

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Cutivo"));
    QCoreApplication::setApplicationName(QStringLiteral("cutivo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CUTIVO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Cutivo for dermatology practices"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption headless(QStringLiteral("headless"), QStringLiteral("Run without a window."));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Store folder."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption baseUrl(QStringLiteral("base-url"), QStringLiteral("Platform address."),
                                     QStringLiteral("URL"));
    const QCommandLineOption printFirstScreen(QStringLiteral("print-first-screen"),
                                              QStringLiteral("Print login, download or main, and exit."));
    const QCommandLineOption listPatients(QStringLiteral("list-patients"),
                                          QStringLiteral("Print the doctor's patients, and exit."));
    parser.addOptions({headless, dataDir, baseUrl, printFirstScreen, listPatients});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!parser.isSet(headless)) {
        err << "This build runs headless only: start it with --headless." << Qt::endl;
        return 2;
    }
    if (parser.isSet(baseUrl)) {
        qputenv(cutivo::AppSettings::kBaseUrlEnv, parser.value(baseUrl).toUtf8());
    }
    const auto mode = parser.isSet(printFirstScreen) ? cutivo::HeadlessRunner::Mode::PrintFirstScreen
                      : parser.isSet(listPatients)   ? cutivo::HeadlessRunner::Mode::ListPatients
                                                     : cutivo::HeadlessRunner::Mode::Run;
    cutivo::HeadlessRunner runner(mode, {parser.value(dataDir), {}}, out);
    std::signal(SIGINT, quitOnSignal);
    std::signal(SIGTERM, quitOnSignal);
    runner.start();
    const int code = app.exec();
    if (mode == cutivo::HeadlessRunner::Mode::Run && !runner.app().applicationShouldTerminate()) {
        LOG_ERROR("Quitting with unsaved changes");
    }
    cutivo::Log::flush();
    return code;
}
