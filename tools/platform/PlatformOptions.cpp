#include "PlatformOptions.h"

#include <limits>

namespace cutivo::platform {

namespace {
constexpr int kMaxPort = 65535;

// A whole number of at least 1; false when the text is none.
bool readPositive(const QString& text, qint64* value) {
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || number < 1) {
        return false;
    }
    *value = number;
    return true;
}
} // namespace

QString PlatformOptions::usage() {
    return QStringLiteral(
        "usage: cutivo-platform [--host ADDRESS] [--port N (0 = any free port)] [--data DIR]\n"
        "                       [--demo] [--demo-email EMAIL] [--demo-password PASSWORD]\n"
        "                       [--test-hooks] [--tls-cert CERT.pem --tls-key KEY.pem]\n"
        "                       [--session-idle-seconds N] [--session-lifetime-seconds N]\n"
        "                       [--max-failed-logins-per-account N]\n"
        "                       [--max-failed-logins-per-address N]\n"
        "                       [--test-password-iterations N (test runs only)]\n");
}

std::optional<PlatformOptions> PlatformOptions::parse(const QStringList& arguments,
                                                      QString* error) {
    PlatformOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--test-hooks") {
            options.testHooks = true;
        } else if (hasValue && arg == "--host") {
            options.host = arguments[++i];
        } else if (hasValue && arg == "--port") {
            bool ok = false;
            options.port = arguments[++i].toInt(&ok);
            if (!ok || options.port < 0 || options.port > kMaxPort) {
                *error = QStringLiteral("invalid port: %1").arg(arguments[i]);
                return std::nullopt;
            }
        } else if (hasValue && arg == "--data") {
            options.dataDir = arguments[++i];
        } else if (hasValue && arg == "--demo-email") {
            options.demoEmail = arguments[++i].trimmed();
        } else if (hasValue && arg == "--tls-cert") {
            options.tlsCert = arguments[++i];
        } else if (hasValue && arg == "--tls-key") {
            options.tlsKey = arguments[++i];
        } else if (hasValue &&
                   (arg == "--session-idle-seconds" || arg == "--session-lifetime-seconds" ||
                    arg == "--max-failed-logins-per-account" ||
                    arg == "--max-failed-logins-per-address" ||
                    arg == "--test-password-iterations")) {
            qint64 value = 0;
            if (!readPositive(arguments[++i], &value) || value > std::numeric_limits<int>::max()) {
                *error = QStringLiteral("%1 needs a whole number above 0").arg(arg);
                return std::nullopt;
            }
            if (arg == "--session-idle-seconds") {
                options.sessionIdleSeconds = value;
            } else if (arg == "--session-lifetime-seconds") {
                options.sessionLifetimeSeconds = value;
            } else if (arg == "--max-failed-logins-per-account") {
                options.maxFailedLoginsPerAccount = int(value);
            } else if (arg == "--max-failed-logins-per-address") {
                options.maxFailedLoginsPerAddress = int(value);
            } else {
                options.testPasswordIterations = int(value);
            }
        } else if (hasValue && arg == "--demo-password") {
            options.demoPassword = arguments[++i];
        } else {
            *error = QStringLiteral("unknown or incomplete option: %1").arg(arg);
            return std::nullopt;
        }
    }
    if (options.tlsCert.isEmpty() != options.tlsKey.isEmpty()) {
        *error = QStringLiteral("--tls-cert and --tls-key go together");
        return std::nullopt;
    }
    if (options.demoEmail.isEmpty() || !options.demoEmail.contains('@')) {
        *error = QStringLiteral("invalid demo e-mail");
        return std::nullopt;
    }
    return options;
}

} // namespace cutivo::platform
