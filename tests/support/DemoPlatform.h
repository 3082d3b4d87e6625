#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace cutivo::test {

// The reference platform with its demo practice, running on a free loopback port for the
// lifetime of this object.
class DemoPlatform {
public:
    ~DemoPlatform() { stop(); }

    // Starts the program and waits until it has printed its address and the demo login.
    bool start(const QString& executable, QStringList extraArguments = {"--test-hooks"}) {
        baseUrl.clear();
        email.clear();
        password.clear();
        process_.setProgram(executable);
        // Few password hash iterations: tests sign in often.
        process_.setArguments(QStringList{"--port", "0", "--data", data_.path(), "--demo",
                                          "--test-password-iterations", "1000"} +
                              extraArguments);
        process_.start();
        if (!process_.waitForStarted(10000)) {
            return false;
        }
        while (baseUrl.isEmpty() || email.isEmpty()) {
            if (!process_.waitForReadyRead(60000)) {
                return false;
            }
            while (process_.canReadLine()) {
                readLine(QString::fromUtf8(process_.readLine()).trimmed());
            }
        }
        return true;
    }

    void stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(5000);
        }
    }

    QString baseUrl;
    QString email;
    QString password;
    // The platform's data folder (its SQLite file is "platform.sqlite").
    QString dataPath() const { return data_.path(); }

    // How many requests of this method and path ("GET", "/settings/v1/templates") the platform
    // has answered so far, counted in the request log it writes to its error output.
    int answeredRequests(const QString& method, const QString& path) {
        requestLog_ += process_.readAllStandardError();
        const QRegularExpression line(
            QStringLiteral("\\b%1 %2/? -> \\d+").arg(method, QRegularExpression::escape(path)));
        int count = 0;
        for (auto it = line.globalMatch(QString::fromUtf8(requestLog_)); it.hasNext(); it.next()) {
            ++count;
        }
        return count;
    }

private:
    void readLine(const QString& line) {
        if (line.startsWith("listening ")) {
            baseUrl = line.mid(10);
        } else if (line.startsWith("demo doctor ")) {
            const QStringList parts = line.split(' ');
            email = parts.value(2);
            password = parts.value(3);
        }
    }

    QTemporaryDir data_;
    QProcess process_;
    QByteArray requestLog_;
};

} // namespace cutivo::test
