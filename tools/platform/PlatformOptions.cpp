/*
 * Declares the platform's command-line options on a QCommandLineParser and turns a parsed command
 * line into a PlatformOptions value, checking each value and reporting the first error found.
 * declare must run before the parser processes the arguments, and fromParser after. The
 * whole-number options share one table that feeds both their declaration and their reading, so
 * adding one needs a row in kCountOptions and a branch in readCounts.
 */
#include "PlatformOptions.h"

#include <limits>

namespace cutivo::platform {

namespace {

// Largest TCP port number.
constexpr int kMaxPort = 65535;

QString option(const char* name) {
    return QString::fromLatin1(name);
}

// The whole-number options, their help and the field each one sets.
struct CountOption {
    const char* name;
    const char* help;
};
// Names must match the branches of readCounts exactly; a row without its own branch falls into the
// final else and sets testPasswordIterations.
constexpr CountOption kCountOptions[] = {
    {"session-idle-seconds", "Sessions end after this long without a request (default 12 hours)."},
    {"session-lifetime-seconds", "Sessions end this long after sign-in (default 7 days)."},
    {"max-failed-logins-per-account",
     "Failed sign-ins tolerated per account within 15 minutes (default 5)."},
    {"max-failed-logins-per-address",
     "Failed sign-ins tolerated per client address within 15 minutes (default 20)."},
    {"test-password-iterations",
     "Test runs only: PBKDF2 iterations for new password hashes instead of the standard count."},
};

// A whole number from 1 to INT_MAX; false when the text is none.
bool readPositive(const QString& text, qint64* value) {
    // The upper bound lets the value fit the fields narrowed with int(). "0", "-3", "12x" and
    // "3000000000" are all refused.
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || number < 1 || number > std::numeric_limits<int>::max()) {
        return false;
    }
    *value = number;
    return true;
}

bool readCounts(const QCommandLineParser& parser, PlatformOptions& options, QString* error) {
    for (const CountOption& count : kCountOptions) {
        const QString name = option(count.name);
        // Unset options keep the defaults of PlatformOptions.
        if (!parser.isSet(name)) {
            continue;
        }
        qint64 value = 0;
        if (!readPositive(parser.value(name), &value)) {
            *error = QStringLiteral("--%1 needs a whole number above 0").arg(name);
            return false;
        }
        if (name == "session-idle-seconds") {
            options.sessionIdleSeconds = value;
        } else if (name == "session-lifetime-seconds") {
            options.sessionLifetimeSeconds = value;
        } else if (name == "max-failed-logins-per-account") {
            options.maxFailedLoginsPerAccount = int(value);
        } else if (name == "max-failed-logins-per-address") {
            options.maxFailedLoginsPerAddress = int(value);
        } else {
            options.testPasswordIterations = int(value);
        }
    }
    return true;
}

} // namespace

void PlatformOptions::declare(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("The reference Cutivo platform. Prints \"listening URL\" (and, with --demo, "
                       "\"demo doctor EMAIL PASSWORD\"), then serves until SIGINT or SIGTERM."));
    // Options without a value name, "demo" and "test-hooks", are flags read with isSet.
    parser.addOptions({
        {option("host"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
         QStringLiteral("ADDRESS")},
        {option("port"), QStringLiteral("Port to listen on; 0 picks a free one (default 8080)."),
         QStringLiteral("N")},
        {option("data"),
         QStringLiteral("Folder of the platform's data (default: a temporary folder removed at "
                        "exit)."),
         QStringLiteral("DIR")},
        {option("demo"), QStringLiteral("Seed a demo doctor with patients and photographs.")},
        {option("demo-email"), QStringLiteral("E-mail of the demo doctor."),
         QStringLiteral("EMAIL")},
        {option("demo-password"),
         QStringLiteral("Password of the demo doctor (default: a random one, printed)."),
         QStringLiteral("PASSWORD")},
        {option("test-hooks"), QStringLiteral("Serve the endpoints the tests steer it with.")},
        {option("tls-cert"), QStringLiteral("HTTPS with this certificate chain (PEM)."),
         QStringLiteral("CERT.pem")},
        {option("tls-key"), QStringLiteral("Private key of the certificate (PEM)."),
         QStringLiteral("KEY.pem")},
    });
    for (const CountOption& count : kCountOptions) {
        // Each count option takes a value named N.
        parser.addOption(
            {option(count.name), QString::fromLatin1(count.help), QStringLiteral("N")});
    }
}

std::optional<PlatformOptions> PlatformOptions::fromParser(const QCommandLineParser& parser,
                                                           QString* error) {
    PlatformOptions options;
    // Stray arguments are refused, and only the first is reported.
    if (!parser.positionalArguments().isEmpty()) {
        *error =
            QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }
    options.demo = parser.isSet(option("demo"));
    options.testHooks = parser.isSet(option("test-hooks"));
    if (parser.isSet(option("host"))) {
        options.host = parser.value(option("host"));
    }
    if (parser.isSet(option("port"))) {
        bool ok = false;
        // toInt fails on non-numbers. 0 is accepted and picks a free port, while negatives and
        // anything above 65535 are refused.
        options.port = parser.value(option("port")).toInt(&ok);
        if (!ok || options.port < 0 || options.port > kMaxPort) {
            *error = QStringLiteral("invalid port: %1").arg(parser.value(option("port")));
            return std::nullopt;
        }
    }
    // An unset value option reads as empty text; for dataDir, demoPassword and the TLS files that
    // means the defaults described in PlatformOptions.
    options.dataDir = parser.value(option("data"));
    if (parser.isSet(option("demo-email"))) {
        options.demoEmail = parser.value(option("demo-email")).trimmed();
    }
    options.demoPassword = parser.value(option("demo-password"));
    options.tlsCert = parser.value(option("tls-cert"));
    options.tlsKey = parser.value(option("tls-key"));
    // Giving only one of the two TLS files is an error, and giving neither means plain HTTP.
    if (options.tlsCert.isEmpty() != options.tlsKey.isEmpty()) {
        *error = QStringLiteral("--tls-cert and --tls-key go together");
        return std::nullopt;
    }
    if (!readCounts(parser, options, error)) {
        return std::nullopt;
    }
    // This check runs whether or not --demo is set. The default address passes, so only a given
    // --demo-email can fail here, for example one that is blank or lacks '@'.
    if (options.demoEmail.isEmpty() || !options.demoEmail.contains('@')) {
        *error = QStringLiteral("invalid demo e-mail");
        return std::nullopt;
    }
    return options;
}

} // namespace cutivo::platform
