// cutivo-store: support commands on a local store folder and on encrypted files.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <optional>

#include "StoreCommands.h"
#include "cli/CommandLine.h"
#include "security/AtRestKey.h"
#include "security/SecretStore.h"

namespace {

// Passed to the parser as the application description, so it appears in the help text; only check
// may run without a password.
constexpr const char* kUsage =
    "Support commands on a local store folder and on encrypted files:\n"
    "  cutivo-store info DIR\n"
    "  cutivo-store check DIR [--password P | --password-stdin]\n"
    "  cutivo-store encrypt (--password P | --password-stdin) IN OUT\n"
    "  cutivo-store decrypt (--password P | --password-stdin) IN OUT\n"
    "  cutivo-store sample VERSION DIR (--password P | --password-stdin)\n"
    "check uses the machine's at-rest key unless a password is given.";

// The machine's key, read without ever creating one.
std::optional<QString> machineKey() {
    const auto lookup =
        cutivo::SecretStore::lookup(QString::fromLatin1(cutivo::AtRestKey::kService),
                                    QString::fromLatin1(cutivo::AtRestKey::kAccount));
    // A found but empty secret counts as missing, so check reports the key as unreadable instead
    // of decrypting with an empty password.
    if (lookup.status != cutivo::SecretStore::Status::Found || lookup.secret.isEmpty()) {
        return std::nullopt;
    }
    return lookup.secret;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cutivo-store"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kUsage));
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("info, check, encrypt, decrypt or sample."));
    const QCommandLineOption passwordOption(
        QStringLiteral("password"), QStringLiteral("Password of the files."), QStringLiteral("P"));
    const QCommandLineOption passwordStdin(
        QStringLiteral("password-stdin"), QStringLiteral("Read the password from standard input."));
    parser.addOptions({passwordOption, passwordStdin});
    // A returned value means parsing ended the run, and main exits with it; nullopt means go on to
    // dispatch.
    if (const std::optional<int> exit = cutivo::CommandLine::parse(parser, app.arguments())) {
        return *exit;
    }
    std::optional<QString> password;
    // --password wins when both options are set; --password-stdin reads only the first line,
    // without its line ending.
    if (parser.isSet(passwordOption)) {
        password = parser.value(passwordOption);
    } else if (parser.isSet(passwordStdin)) {
        QTextStream in(stdin);
        password = in.readLine();
    }
    const QStringList args = parser.positionalArguments();
    // value(0) gives an empty string when no positional argument was given, which selects the
    // "give a command" message below.
    const QString command = args.value(0);
    cutivo::StoreCommands commands(out, err);
    // Each command is matched together with its exact argument count, so an extra or missing
    // argument falls through to the usage error.
    if (command == QLatin1String("info") && args.size() == 2) {
        return commands.info(args.at(1));
    }
    if (command == QLatin1String("check") && args.size() == 2) {
        // Only check falls back to the machine key, and a given password overrides it.
        const auto key = password ? password : machineKey();
        if (!key) {
            err << "the machine's at-rest key cannot be read" << Qt::endl;
            return 1;
        }
        return commands.check(args.at(1), *key);
    }
    // encrypt and decrypt without a password fall through to the usage error instead of using the
    // machine key.
    if ((command == QLatin1String("encrypt") || command == QLatin1String("decrypt")) &&
        args.size() == 3 && password) {
        return command == QLatin1String("encrypt")
                   ? commands.encrypt(*password, args.at(1), args.at(2))
                   : commands.decrypt(*password, args.at(1), args.at(2));
    }
    if (command == QLatin1String("sample") && args.size() == 3 && password) {
        return commands.sample(args.at(1), args.at(2), *password);
    }
    // Reached on an unknown command, a wrong argument count or a missing password.
    return cutivo::CommandLine::usageError(command.isEmpty()
                                               ? QStringLiteral("give a command")
                                               : QStringLiteral("wrong use of '%1'").arg(command));
}
