// nevalo-phone: plays the companion phone on the device link for tests and demos.
//   nevalo-phone (--code 1234 | --host 127.0.0.1 --port 5000) [--script steps.json]
//                [--doctor-ssid 7] [--app-version 3100] [--respond success|failure|none]
//                [--user e-mail] [--linger 1500] [--find-only]
// Every message received is printed on standard output as one JSON line.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <optional>

#include "PhoneClient.h"
#include "cli/CommandLine.h"
#include "link/LinkServiceFinder.h"
#include "link/PairingCode.h"

using cutivo::phone::PhoneClient;
using cutivo::phone::PhoneValueCodec;

namespace {

// Steps of a script plus the folder that is handed to PhoneValueCodec as its base; ok turns false
// only when a named script cannot be read as a JSON object.
struct Script {
    QJsonArray steps;
    QDir base;
    bool ok = true;
};

// An empty path gives an empty, usable script based in the current folder. A file that cannot be
// opened or parsed, or whose top level is not an object, is reported on standard error and marked
// not ok. A missing or non-array "steps" yields an empty list. Otherwise the base becomes the
// script's own folder rather than the folder the tool was started from.
Script readScript(const QString& path) {
    Script script;
    script.base = QDir::current();
    if (path.isEmpty()) {
        return script;
    }
    QFile file(path);
    QJsonParseError error{};
    const QJsonDocument document = file.open(QIODevice::ReadOnly)
                                       ? QJsonDocument::fromJson(file.readAll(), &error)
                                       : QJsonDocument();
    if (!document.isObject()) {
        std::fprintf(stderr, "nevalo-phone: cannot read script %s\n", qPrintable(path));
        script.ok = false;
        return script;
    }
    script.steps = document.object().value(QStringLiteral("steps")).toArray();
    script.base = QFileInfo(path).absoluteDir();
    return script;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nevalo-phone"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays the companion phone on the link: finds the desktop by its pairing "
        "code (or takes --host and --port), runs a script of steps, prints answers."));
    parser.addOptions({
        {QStringLiteral("code"), QStringLiteral("Pairing code to look for."),
         QStringLiteral("code")},
        {QStringLiteral("host"), QStringLiteral("Desktop address."), QStringLiteral("host")},
        {QStringLiteral("port"), QStringLiteral("Desktop port."), QStringLiteral("port")},
        {QStringLiteral("script"), QStringLiteral("JSON script of steps."), QStringLiteral("file")},
        {QStringLiteral("doctor-ssid"), QStringLiteral("Doctor of the phone."),
         QStringLiteral("ssid")},
        {QStringLiteral("app-version"), QStringLiteral("Build number sent."), QStringLiteral("n"),
         QStringLiteral("3100")},
        {QStringLiteral("respond"), QStringLiteral("Answer to records: success, failure, none."),
         QStringLiteral("kind"), QStringLiteral("success")},
        {QStringLiteral("user"), QStringLiteral("E-mail logged in on the phone."),
         QStringLiteral("email")},
        {QStringLiteral("linger"), QStringLiteral("Milliseconds to stay after the script."),
         QStringLiteral("ms"), QStringLiteral("1500")},
        {QStringLiteral("timeout"), QStringLiteral("Milliseconds to look for the desktop."),
         QStringLiteral("ms"), QStringLiteral("5000")},
        {QStringLiteral("find-only"), QStringLiteral("Print the desktop found and stop.")},
    });
    // A value from CommandLine::parse means stop with that exit code. An empty optional lets the
    // run go on.
    if (const std::optional<int> exit = cutivo::CommandLine::parse(parser, app.arguments())) {
        return *exit;
    }

    QString host = parser.value(QStringLiteral("host"));
    // An absent or non-numeric --port gives 0, which the check below refuses unless --code
    // supplies a port.
    auto port = quint16(parser.value(QStringLiteral("port")).toUInt());
    // --code takes precedence: a found desktop replaces whatever --host and --port gave. The code
    // is turned into a service type, and LinkServiceFinder looks for it for up to --timeout
    // milliseconds.
    if (parser.isSet(QStringLiteral("code"))) {
        const QString type =
            cutivo::PairingCode::serviceType(parser.value(QStringLiteral("code")).toInt());
        QString error;
        const auto found = cutivo::LinkServiceFinder::find(
            type, parser.value(QStringLiteral("timeout")).toInt(), &error);
        // A service with no address counts as not found. Exit code 3 sets this apart from the
        // usage errors that return 1.
        if (!found || found->addresses.isEmpty()) {
            std::fprintf(stderr, "nevalo-phone: %s not found: %s\n", qPrintable(type),
                         qPrintable(error));
            return 3;
        }
        // Only the first advertised address is used.
        host = found->addresses.first();
        port = found->port;
        // The find result is the first JSON line on standard output, in the same one-line form as
        // received messages. Flushing makes it visible to a reader of the pipe before the link
        // starts.
        const QJsonObject line{{QStringLiteral("found"), found->name},
                               {QStringLiteral("type"), type},
                               {QStringLiteral("host"), host},
                               {QStringLiteral("port"), int(port)}};
        std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
        if (parser.isSet(QStringLiteral("find-only"))) {
            return 0;
        }
    }
    // Reached with --host and --port only, or after a successful find. Either way, a non-empty
    // host and a non-zero port are needed.
    if (host.isEmpty() || port == 0) {
        std::fprintf(stderr, "nevalo-phone: give --code or --host and --port\n");
        return 1;
    }
    // The script is read only after the desktop is known, so --find-only never needs one.
    const Script script = readScript(parser.value(QStringLiteral("script")));
    if (!script.ok) {
        return 1;
    }
    PhoneClient::Options options;
    // doctorSsid keeps its Options default unless --doctor-ssid is given. The other options always
    // have values because their defaults are declared above; --user gives empty text when absent.
    if (parser.isSet(QStringLiteral("doctor-ssid"))) {
        options.doctorSsid = parser.value(QStringLiteral("doctor-ssid")).toLongLong();
    }
    options.appVersion = parser.value(QStringLiteral("app-version")).toLongLong();
    options.respond = parser.value(QStringLiteral("respond"));
    options.userEmail = parser.value(QStringLiteral("user"));
    options.lingerMs = parser.value(QStringLiteral("linger")).toInt();
    // The client gets the script steps and a codec rooted at the script's folder. start opens the
    // link, and exec runs the event loop and returns its exit code.
    PhoneClient client(options, script.steps, PhoneValueCodec(script.base));
    client.start(host, port);
    return QCoreApplication::exec();
}
