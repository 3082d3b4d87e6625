#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace cutivo::platform::testing {

// A cutivo-platform child process on a free loopback port with its own data folder.
class PlatformProcess {
public:
    // Starts with "--port 0 --data TMP --demo" plus the extra arguments and waits
    // for its first lines.
    explicit PlatformProcess(const QStringList& extraArguments = {});
    ~PlatformProcess();

    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    const QString& demoEmail() const { return demoEmail_; }
    const QString& demoPassword() const { return demoPassword_; }
    QString dataDir() const { return data_.path(); }
    const QString& firstLines() const { return firstLines_; }

private:
    QString readLine(int timeoutMs);

    QTemporaryDir data_;
    QProcess process_;
    int port_ = -1;
    QString demoEmail_;
    QString demoPassword_;
    QString firstLines_;
};

} // namespace cutivo::platform::testing
