#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace cutivo::platform::testing {

// A cutivo-platform child process on a free loopback port with its own data folder.
class PlatformProcess {
public:
    // Starts with "--port 0 --data TMP --demo" and a test count of password hash iterations,
    // plus the extra arguments, and waits for its first lines. A given data folder is used
    // instead of a temporary one (to start again on the same data).
    explicit PlatformProcess(const QStringList& extraArguments = {}, const QString& dataDir = {});
    ~PlatformProcess();

    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    const QString& demoEmail() const { return demoEmail_; }
    const QString& demoPassword() const { return demoPassword_; }
    const QString& dataDir() const { return dataDir_; }
    const QString& firstLines() const { return firstLines_; }

private:
    QString readLine(int timeoutMs);

    QTemporaryDir data_;
    QString dataDir_;
    QProcess process_;
    int port_ = -1;
    QString demoEmail_;
    QString demoPassword_;
    QString firstLines_;
};

} // namespace cutivo::platform::testing
