/*
 * Creates and narrows folders and files so only their owner can use them. makeFolder and makeFile
 * create what is missing and then always set the mode; restrictStore narrows a SQLite store file
 * and whichever of its side files exist. Failures are logged and returned as false.
 */
#include "model/store/OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "log/Log.h"

namespace cutivo {
namespace {

// Owner read, write and search, nothing for group or others (0700); kFileMode below is owner read
// and write only (0600).
constexpr QFile::Permissions kFolderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
constexpr QFile::Permissions kFileMode =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;

} // namespace

bool OwnerOnlyFiles::makeFolder(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        const QString parent = info.absolutePath();
        // A failed create is accepted when the folder is there anyway, for example made by another
        // process in between.
        if (!QDir().mkpath(parent) || !QDir().mkdir(path, kFolderMode)) {
            if (!QFileInfo(path).isDir()) {
                LOG_ERROR("Could not create the folder {}", path.toStdString());
                return false;
            }
        }
    }
    // Set even on a folder that already existed, so one made wider earlier is narrowed.
    if (!QFile::setPermissions(path, kFolderMode)) {
        LOG_ERROR("Could not make the folder {} owner-only", path.toStdString());
        return false;
    }
    return true;
}

bool OwnerOnlyFiles::makeFile(const QString& path) {
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        // Created 0600 (narrowed further by the umask at most), then set exactly below.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kFileMode) &&
            !QFileInfo::exists(path)) {
            LOG_ERROR("Could not create {}: {}", path.toStdString(),
                      file.errorString().toStdString());
            return false;
        }
    }
    return restrictFile(path);
}

bool OwnerOnlyFiles::restrictFile(const QString& path) {
    if (!QFileInfo::exists(path)) {
        return true;
    }
    if (!QFile::setPermissions(path, kFileMode)) {
        LOG_ERROR("Could not make {} owner-only", path.toStdString());
        return false;
    }
    return true;
}

bool OwnerOnlyFiles::restrictStore(const QString& storePath) {
    bool ok = restrictFile(storePath);
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        // The call comes before && ok so every side file is still narrowed after an earlier
        // failure.
        ok = restrictFile(storePath + QLatin1String(side)) && ok;
    }
    return ok;
}

} // namespace cutivo
