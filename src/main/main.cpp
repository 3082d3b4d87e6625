// The Cutivo application: the window, or with --headless the same spine without one.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>

#include "HeadlessRunner.h"
#include "app/AppSettings.h"
#include "cli/CommandLine.h"
#include "link/ServerSocketUtil.h"
#include "log/Log.h"
#include "ui/DesktopApp.h"
#include "ui/UiLanguage.h"

namespace {

// SIGINT and SIGTERM end the event loop, so main still reaches its final log flush.
void quitOnSignal(int) {
    QCoreApplication::quit();
}

// Scans the raw argv before any Qt application exists, because the kind of application depends on
// it. Index 0, the program name, is skipped, and only exact matches count, so "--headless=1" would
// not.
bool hasArgument(int argc, char** argv, std::initializer_list<const char*> names) {
    for (int i = 1; i < argc; ++i) {
        for (const char* name : names) {
            if (std::strcmp(argv[i], name) == 0) {
                return true;
            }
        }
    }
    return false;
}

bool wantsHeadless(int argc, char** argv) {
    return hasArgument(argc, argv, {"--headless"});
}

// Help and version are printed without opening a display.
bool onlyPrints(int argc, char** argv) {
    // These options end the program after printing, so a QCoreApplication is enough for them even
    // on a machine with a display.
    return hasArgument(argc, argv, {"--help", "-h", "-?", "--help-all", "--version", "-v"});
}

bool hasDisplay() {
    // Any one of these variables counts as a display; the window program is refused later when
    // none is set.
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

// The headless program needs no display; the window program needs a GUI application.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv, bool headless) {
    // argc is taken by reference because Qt keeps it; main's argc lives as long as the
    // application.
    if (headless) {
        return std::make_unique<QCoreApplication>(argc, argv);
    }
    return std::make_unique<QApplication>(argc, argv);
}

int runHeadless(QCoreApplication& app, cutivo::HeadlessRunner::Mode mode,
                cutivo::AppDelegateMac::Options options, const QString& loginEmail,
                const QString& keyFile) {
    QTextStream out(stdout);
    cutivo::HeadlessRunner runner(mode, std::move(options), out);
    runner.setKeyFile(keyFile);
    if (mode == cutivo::HeadlessRunner::Mode::Login) {
        // The password comes on standard input, never on the command line.
        QTextStream in(stdin);
        // readLine drops the line ending; with standard input at its end the password is empty.
        runner.setLogin(loginEmail, in.readLine());
    }
    runner.start();
    // exec returns the code the runner passed to QCoreApplication::exit.
    const int code = app.exec();
    // Only Run mode asks the delegate; unsaved changes are logged but do not change the exit code.
    if (mode == cutivo::HeadlessRunner::Mode::Run && !runner.app().applicationShouldTerminate()) {
        LOG_ERROR("Quitting with unsaved changes");
    }
    return code;
}

int runWindow(QCoreApplication& app, cutivo::AppDelegateMac::Options options) {
    QGuiApplication::setDesktopFileName(QStringLiteral("app.cutivo.Cutivo"));
    cutivo::UiLanguage::install();
    cutivo::DesktopApp desktop(std::move(options));
    desktop.start();
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    // Decided from raw argv because the parser below needs an application object first.
    const bool headlessRun = wantsHeadless(argc, argv);
    std::unique_ptr<QCoreApplication> app =
        makeApplication(argc, argv, headlessRun || onlyPrints(argc, argv) || !hasDisplay());
    QCoreApplication::setOrganizationName(QStringLiteral("Cutivo"));
    QCoreApplication::setApplicationName(QStringLiteral("cutivo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CUTIVO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Cutivo for dermatology practices"));
    const QCommandLineOption headless(QStringLiteral("headless"),
                                      QStringLiteral("Run without a window."));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Store folder."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption baseUrl(QStringLiteral("base-url"),
                                     QStringLiteral("Platform address."), QStringLiteral("URL"));
    const QCommandLineOption printFirstScreen(
        QStringLiteral("print-first-screen"),
        QStringLiteral("Print login, download or main, and exit."));
    const QCommandLineOption listPatients(QStringLiteral("list-patients"),
                                          QStringLiteral("Print the doctor's patients, and exit."));
    const QCommandLineOption login(QStringLiteral("login"),
                                   QStringLiteral("Sign in as EMAIL (password on standard input)."),
                                   QStringLiteral("EMAIL"));
    const QCommandLineOption passwordStdin(QStringLiteral("password-stdin"),
                                           QStringLiteral("Read the password from standard input."));
    const QCommandLineOption syncOnce(QStringLiteral("sync-once"),
                                      QStringLiteral("Sign in with the stored login, sync once, and exit."));
    const QCommandLineOption caFile(
        QStringLiteral("ca-file"),
        QStringLiteral("Also trust the certificate authorities in this PEM file for the platform."),
        QStringLiteral("FILE"));
    const QCommandLineOption exportKey(
        QStringLiteral("export-key"),
        QStringLiteral("Write the store's key to FILE (owner-only; keep it offline), and exit."),
        QStringLiteral("FILE"));
    const QCommandLineOption importKey(
        QStringLiteral("import-key"),
        QStringLiteral("Put the key in FILE into the key store if it opens the store, and exit."),
        QStringLiteral("FILE"));
    const QCommandLineOption allowPhones(
        QStringLiteral("allow-phones"),
        QStringLiteral("Serve every phone on the link without asking (headless runs, tests)."));
    parser.addOptions({headless, dataDir, baseUrl, printFirstScreen, listPatients, login,
                       passwordStdin, syncOnce, caFile, exportKey, importKey, allowPhones});
    // A value from CommandLine::parse means main ends now with that code.
    if (const std::optional<int> exit = cutivo::CommandLine::parse(parser, app->arguments())) {
        return *exit;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return cutivo::CommandLine::usageError(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    }
    // A window run with no display got a QCoreApplication above, so the cast fails here.
    if (!headlessRun && !qobject_cast<QApplication*>(app.get())) {
        std::fprintf(stderr, "cutivo: no display to open the window on (--headless runs without)\n");
        return 1;
    }
    cutivo::ServerSocketUtil::setAllowAllPhones(parser.isSet(allowPhones));

    // The platform address and the extra certificates are passed on through environment variables,
    // set before the runner or the desktop is built.
    if (parser.isSet(baseUrl)) {
        qputenv(cutivo::AppSettings::kBaseUrlEnv, parser.value(baseUrl).toUtf8());
    }
    if (parser.isSet(caFile)) {
        qputenv(cutivo::AppSettings::kCaFileEnv, parser.value(caFile).toUtf8());
    }
    std::signal(SIGINT, quitOnSignal);
    std::signal(SIGTERM, quitOnSignal);
    int code = 0;
    if (headlessRun) {
        using Mode = cutivo::HeadlessRunner::Mode;
        Mode mode = Mode::Run;
        // The first option found wins: print, list, login, sync, export, import, else Run. --login
        // without --password-stdin selects nothing, so "--login EMAIL --sync-once" runs the sync
        // mode.
        if (parser.isSet(printFirstScreen)) {
            mode = Mode::PrintFirstScreen;
        } else if (parser.isSet(listPatients)) {
            mode = Mode::ListPatients;
        } else if (parser.isSet(login) && parser.isSet(passwordStdin)) {
            mode = Mode::Login;
        } else if (parser.isSet(syncOnce)) {
            mode = Mode::SyncOnce;
        } else if (parser.isSet(exportKey)) {
            mode = Mode::ExportKey;
        } else if (parser.isSet(importKey)) {
            mode = Mode::ImportKey;
        }
        const QString keyFile =
            parser.isSet(exportKey) ? parser.value(exportKey) : parser.value(importKey);
        code = runHeadless(*app, mode, {parser.value(dataDir), {}}, parser.value(login), keyFile);
    } else {
        code = runWindow(*app, {parser.value(dataDir), {}});
    }
    // Flushes the queue so lines logged during shutdown reach every sink before the process ends.
    cutivo::Log::flush();
    return code;
}
