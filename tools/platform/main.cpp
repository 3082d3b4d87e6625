// cutivo-platform: the reference Cutivo platform for tests and demos.
// Prints "listening http://HOST:PORT/" (https with --tls-cert and --tls-key) and, with --demo,
// "demo doctor EMAIL PASSWORD" on its first lines, then serves until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <optional>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "DemoPractice.h"
#include "MediaStore.h"
#include "PasswordHasher.h"
#include "PlatformOptions.h"
#include "PlatformServer.h"
#include "PlatformStore.h"
#include "SessionRegistry.h"
#include "cli/CommandLine.h"
#include "log/Log.h"

namespace {

using namespace cutivo::platform;

// Prints the message to stderr with the program prefix and returns 1 for main to use as its exit
// status.
int fail(const QString& message) {
    std::fprintf(stderr, "cutivo-platform: %s\n", qPrintable(message));
    return 1;
}

// The same set serves for blocking the signals in main and for waiting on them in the watcher.
sigset_t stopSignals() {
    sigset_t stopSet;
    sigemptyset(&stopSet);
    sigaddset(&stopSet, SIGINT);
    sigaddset(&stopSet, SIGTERM);
    return stopSet;
}

// Signals are blocked in every thread and taken by this one, which stops the server.
std::thread startStopWatcher(PlatformServer& server) {
    // The lambda holds the server by reference, so main joins the thread before the server goes
    // out of scope. sigwait only receives the signals because main blocked them before any thread
    // existed.
    return std::thread([&server] {
        const sigset_t stopSet = stopSignals();
        int received = 0;
        sigwait(&stopSet, &received);
        server.stop();
    });
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cutivo-platform"));
    QCommandLineParser parser;
    PlatformOptions::declare(parser);
    if (const std::optional<int> exit =
            cutivo::CommandLine::parse(parser, application.arguments())) {
        return *exit;
    }
    QString error;
    const std::optional<PlatformOptions> options = PlatformOptions::fromParser(parser, &error);
    if (!options) {
        return cutivo::CommandLine::usageError(error);
    }
    const sigset_t stopSet = stopSignals();
    // Blocking comes before any thread is created, so every thread inherits the mask and the
    // watcher's sigwait is the only receiver of SIGINT and SIGTERM.
    pthread_sigmask(SIG_BLOCK, &stopSet, nullptr);
    if (options->testPasswordIterations > 0) {
        std::fprintf(stderr, "cutivo-platform: test run: password hashes use %d iterations\n",
                     options->testPasswordIterations);
        PasswordHasher::setIterations(options->testPasswordIterations);
    }

    // Without --data-dir a QTemporaryDir is used, which lives until main returns and is then
    // removed with its contents.
    std::optional<QTemporaryDir> temporary;
    QString dataDir = options->dataDir;
    if (dataDir.isEmpty()) {
        temporary.emplace();
        dataDir = temporary->path();
    }
    if (!QDir().mkpath(dataDir)) {
        return fail("cannot create " + dataDir);
    }
    // Patient records live here: the folder is the service user's alone.
    QFile::setPermissions(dataDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    PlatformStore store;
    MediaStore media(QDir(dataDir).filePath("media"));
    if (!store.open(QDir(dataDir).filePath("platform.sqlite"), &error) || !media.prepare(&error)) {
        return fail(error);
    }
    // Generated when none is given, so that demo mode always has a password to print on its
    // startup line.
    const QString demoPassword =
        options->demoPassword.isEmpty() ? SessionRegistry::newToken(6) : options->demoPassword;
    if (options->demo &&
        !DemoPractice(store, media, dataDir).ensure(options->demoEmail, demoPassword, &error)) {
        return fail(error);
    }
    std::optional<PlatformServer::Tls> tls;
    if (!options->tlsCert.isEmpty()) {
        tls = PlatformServer::Tls{options->tlsCert, options->tlsKey};
    }
    PlatformServer::Policy policy;
    // The options are given in seconds, while the session policy takes milliseconds.
    policy.sessions.idleMs = options->sessionIdleSeconds * 1000;
    policy.sessions.absoluteMs = options->sessionLifetimeSeconds * 1000;
    policy.logins.perAccount = options->maxFailedLoginsPerAccount;
    policy.logins.perAddress = options->maxFailedLoginsPerAddress;
    PlatformServer server(store, media, options->testHooks, tls, policy);
    if (!server.isValid()) {
        return fail(QStringLiteral("cannot use the TLS certificate %1 with the key %2")
                        .arg(options->tlsCert, options->tlsKey));
    }
    // bind() returns the port actually bound, which is the one printed below; zero or a negative
    // value means failure.
    const int port = server.bind(options->host, options->port);
    if (port <= 0) {
        return fail(QStringLiteral("cannot listen on %1:%2").arg(options->host).arg(options->port));
    }
    std::printf("listening %s://%s:%d/\n", tls ? "https" : "http", qPrintable(options->host), port);
    if (options->demo) {
        std::printf("demo doctor %s %s\n", qPrintable(options->demoEmail),
                    qPrintable(demoPassword));
    }
    // The startup lines are flushed before listen() blocks, so a process reading stdout through a
    // pipe sees them right away.
    std::fflush(stdout);
    std::thread watcher = startStopWatcher(server);
    // Blocks while serving; it returns once stop() is called from the watcher or the server ends
    // on its own.
    const bool served = server.listen();
    kill(getpid(), SIGTERM); // ends the watcher when the server stopped on its own
    watcher.join();
    // Buffered log output is flushed before exit, after the watcher has been joined.
    cutivo::Log::flush();
    return served ? 0 : 1;
}
