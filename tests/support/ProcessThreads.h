#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace cutivo::test {

// How many of this process's threads carry the name, as the system lists them (names are cut
// to 15 characters there).
inline int threadsNamed(const QString& name) {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QFileInfo& task : tasks.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(task.filePath() + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name) {
            ++count;
        }
    }
    return count;
}

} // namespace cutivo::test
