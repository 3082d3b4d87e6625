/*
 * Starts the platform binary as a child process for one test, reads the two lines it prints at
 * start-up to learn its port and the demo doctor's e-mail and password, and stops it on
 * destruction. The data directory is either the caller's, so a later process can reuse it, or a
 * temporary one owned by the object. If the process cannot start or prints other lines, the port
 * and credentials stay unset.
 */
#include "PlatformProcess.h"

#include <QRegularExpression>

namespace cutivo::platform::testing {

namespace {
constexpr int kStartTimeoutMs = 90000;
constexpr int kStopTimeoutMs = 10000;
} // namespace

PlatformProcess::PlatformProcess(const QStringList& extraArguments, const QString& dataDir)
    : dataDir_(dataDir.isEmpty() ? data_.path() : dataDir) {
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // Standard error is discarded, so only standard output is read for the start-up lines.
    process_.setStandardErrorFile(QProcess::nullDevice());
    // "--port 0" leaves the port choice to the platform, which reports it in its first line.
    process_.start(CUTIVO_PLATFORM_BINARY, QStringList{"--port", "0", "--data", dataDir_, "--demo",
                                                       "--test-password-iterations", "1000"} +
                                               extraArguments);
    if (!process_.waitForStarted()) {
        return;
    }
    // The first line may take up to 90 s; the demo line must follow within 10 s.
    const QString listening = readLine(kStartTimeoutMs);
    const QString demo = readLine(kStopTimeoutMs);
    firstLines_ = listening + '\n' + demo;
    const auto address =
        QRegularExpression(R"(^listening http://127\.0\.0\.1:(\d+)/$)").match(listening);
    const auto doctor = QRegularExpression(R"(^demo doctor (\S+) (\S+)$)").match(demo);
    if (address.hasMatch() && doctor.hasMatch()) {
        port_ = address.captured(1).toInt();
        demoEmail_ = doctor.captured(1);
        demoPassword_ = doctor.captured(2);
    }
}

PlatformProcess::~PlatformProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        // Asks the process to stop, and kills it if it has not exited within 10 s.
        if (!process_.waitForFinished(kStopTimeoutMs)) {
            process_.kill();
            process_.waitForFinished(kStopTimeoutMs);
        }
    }
}

QString PlatformProcess::readLine(int timeoutMs) {
    // Each wait covers only the next chunk of output, so the timeout restarts whenever part of a
    // line arrives. It returns an empty string if no full line comes in time.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(timeoutMs)) {
            return {};
        }
    }
    return QString::fromUtf8(process_.readLine()).trimmed();
}

} // namespace cutivo::platform::testing
