/*
 * Reads a store file's model version name and hash through a read-only connection of its own, so
 * the file is never created or changed. The connection is closed on every return path. Any failure
 * after the file is found is sorted into Busy or Unreadable by its primary SQLite code.
 */
#include "model/store/StoreMetadata.h"

#include <QFileInfo>
#include <sqlite3.h>

#include "model/store/SqliteDatabase.h"
#include "model/store/StoreSchema.h"

namespace cutivo {
namespace {

bool isBusy(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Closes the handle and reports why reading stopped.
StoreMetadataRead failed(sqlite3* handle, int code, StoreMetadataRead result) {
    // Busy covers SQLITE_LOCKED as well as SQLITE_BUSY; each other code means the file could not
    // be read as a store.
    result.status = isBusy(code) ? StoreMetadata::Status::Busy : StoreMetadata::Status::Unreadable;
    result.error = handle != nullptr ? QString::fromUtf8(sqlite3_errmsg(handle))
                                     : QStringLiteral("cannot open the file");
    sqlite3_close_v2(handle);
    return result;
}

} // namespace

StoreMetadataRead StoreMetadata::read(const QString& storePath, int busyTimeoutMs) {
    StoreMetadataRead result;
    const QFileInfo info(storePath);
    // A missing or zero-byte file leaves the status at NoFile, and PersistentStore::open then
    // creates a new store there.
    if (!info.exists() || (info.isFile() && info.size() == 0)) {
        return result;
    }
    sqlite3* handle = nullptr;
    const QByteArray file = storePath.toUtf8();
    int rc = sqlite3_open_v2(file.constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        return failed(handle, rc, result);
    }
    sqlite3_busy_timeout(handle, busyTimeoutMs);
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = QStringLiteral("SELECT key, value FROM %1")
                               .arg(StoreSchema::quoted(StoreSchema::kMetadataTable))
                               .toUtf8();
    // A file that is not SQLite, or one without the metadata table, fails here: this is the first
    // statement that reads the file.
    rc = sqlite3_prepare_v2(handle, sql.constData(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        return failed(handle, rc, result);
    }
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // A NULL column reads as an empty string; keys other than the two below are skipped.
        const QString key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        const QString value =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
        if (key == QLatin1String("version_name")) {
            result.metadata.versionName = value;
        } else if (key == QLatin1String("version_hash")) {
            result.metadata.versionHash = value.toLatin1();
        }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        return failed(handle, rc, result);
    }
    sqlite3_close_v2(handle);
    // A readable database without a version hash was not written by a store, so it counts as
    // unreadable.
    if (result.metadata.versionHash.isEmpty()) {
        result.status = Status::Unreadable;
        result.error = QStringLiteral("The file is not a store");
        return result;
    }
    result.status = Status::Read;
    return result;
}

} // namespace cutivo
