#pragma once

#include <optional>

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace cutivo::platform {

// Command line of cutivo-platform.
struct PlatformOptions {
    QString host = QStringLiteral("127.0.0.1");
    int port = 8080; // 0 picks a free port
    QString dataDir; // empty: a temporary folder removed at exit
    bool demo = false;
    QString demoEmail = QStringLiteral("doctor@demo.cutivo.test");
    QString demoPassword; // empty: a random one, printed at start
    bool testHooks = false;
    // HTTPS with this certificate chain and private key (PEM files); plain HTTP without them.
    QString tlsCert;
    QString tlsKey;
    // Sessions end after this long without a request, and this long after sign-in.
    qint64 sessionIdleSeconds = 12LL * 60 * 60;
    qint64 sessionLifetimeSeconds = 7LL * 24 * 60 * 60;
    // Failed sign-ins tolerated per account and per client address within 15 minutes.
    int maxFailedLoginsPerAccount = 5;
    int maxFailedLoginsPerAddress = 20;
    // Test runs only: PBKDF2 iterations for new password hashes (0: the standard count).
    int testPasswordIterations = 0;

    // Declares the options on the parser.
    static void declare(QCommandLineParser& parser);
    // Reads a parsed command line; on failure *error says why.
    static std::optional<PlatformOptions> fromParser(const QCommandLineParser& parser,
                                                     QString* error);
};

} // namespace cutivo::platform
