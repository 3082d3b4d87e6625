#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

namespace cutivo {

// The command line as every Cutivo program reads it, through QCommandLineParser: --help and
// --version print to standard output and end the program with 0; an unknown option, a missing
// value or a wrong number of arguments prints one line to standard error and ends it with 2.
class CommandLine {
public:
    static constexpr int kUsageError = 2;

    // The parser gets the help and version options; the program's name and version are set on
    // the application. Returns the exit code when the program should stop, std::nullopt to run.
    static std::optional<int> parse(QCommandLineParser& parser, const QStringList& arguments);

    // One line "PROGRAM: MESSAGE (see PROGRAM --help)" on standard error; returns kUsageError.
    static int usageError(const QString& message);

    // The version every program reports.
    static QString version();
};

} // namespace cutivo
