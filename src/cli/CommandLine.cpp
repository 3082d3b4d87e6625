/*
 * Shared command-line handling: parse adds the help and version options, reads the arguments, and
 * either answers them itself with an exit code or returns none so the program runs. usageError
 * formats every parse failure the same way.
 */
#include "cli/CommandLine.h"

#include <QCoreApplication>
#include <cstdio>

namespace cutivo {

QString CommandLine::version() {
    return QStringLiteral(CUTIVO_VERSION);
}

std::optional<int> CommandLine::parse(QCommandLineParser& parser, const QStringList& arguments) {
    if (QCoreApplication::applicationVersion().isEmpty()) {
        QCoreApplication::setApplicationVersion(version());
    }
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    if (!parser.parse(arguments)) {
        return usageError(parser.errorText());
    }
    // Help is checked first, so when both options are given only the help text is printed.
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    return std::nullopt;
}

int CommandLine::usageError(const QString& message) {
    const QString name = QCoreApplication::applicationName();
    // simplified() collapses a multi-line parser message so the report stays on one line.
    QString line = message.simplified();
    std::fprintf(stderr, "%s: %s (see %s --help)\n", qPrintable(name), qPrintable(line),
                 qPrintable(name));
    return kUsageError;
}

} // namespace cutivo
