#include "model/store/StoreMetadata.h"

#include <QFileInfo>
#include <sqlite3.h>

#include "model/store/SqliteDatabase.h"
#include "model/store/StoreSchema.h"

namespace cutivo {

StoreMetadataRead StoreMetadata::read(const QString& storePath) {
    StoreMetadataRead result;
    if (!QFileInfo::exists(storePath)) {
        return result;
    }
    result.status = Status::Unreadable;
    sqlite3* handle = nullptr;
    const QByteArray file = storePath.toUtf8();
    if (sqlite3_open_v2(file.constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        result.error = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_close_v2(handle);
        return result;
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = QStringLiteral("SELECT key, value FROM %1")
                               .arg(StoreSchema::quoted(StoreSchema::kMetadataTable))
                               .toUtf8();
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        result.error = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_close_v2(handle);
        return result;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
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
    sqlite3_close_v2(handle);
    if (result.metadata.versionHash.isEmpty()) {
        result.error = QStringLiteral("The file is not a store");
        return result;
    }
    result.status = Status::Read;
    return result;
}

} // namespace cutivo
