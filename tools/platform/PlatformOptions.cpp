#include "PlatformOptions.h"

namespace cutivo::platform {

namespace {

constexpr int kMaxPort = 65535;

QString option(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace

void PlatformOptions::declare(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("The reference Cutivo platform. Prints \"listening URL\" (and, with --demo, "
                       "\"demo doctor EMAIL PASSWORD\"), then serves until SIGINT or SIGTERM."));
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
}

std::optional<PlatformOptions> PlatformOptions::fromParser(const QCommandLineParser& parser,
                                                           QString* error) {
    PlatformOptions options;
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
        options.port = parser.value(option("port")).toInt(&ok);
        if (!ok || options.port < 0 || options.port > kMaxPort) {
            *error = QStringLiteral("invalid port: %1").arg(parser.value(option("port")));
            return std::nullopt;
        }
    }
    options.dataDir = parser.value(option("data"));
    if (parser.isSet(option("demo-email"))) {
        options.demoEmail = parser.value(option("demo-email")).trimmed();
    }
    options.demoPassword = parser.value(option("demo-password"));
    options.tlsCert = parser.value(option("tls-cert"));
    options.tlsKey = parser.value(option("tls-key"));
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
