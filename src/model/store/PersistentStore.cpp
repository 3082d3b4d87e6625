/*
 * Opens a SQLite store for one model. It reads the file's metadata without writing, then opens the
 * connection read-write and creates the file if needed. It sets WAL, foreign keys and NORMAL sync,
 * and migrates the schema when the recorded version hash differs from the model's. Last it seeds
 * the object id counter and starts the log checkpointer. Each failure goes through one lambda that
 * records an OpenFailure, fills the error and closes the connection.
 */
#include "model/store/PersistentStore.h"

#include <sqlite3.h>

#include "log/Log.h"
#include "model/store/OwnerOnlyFiles.h"
#include "model/store/StoreMetadata.h"
#include "model/store/StoreSchema.h"

namespace cutivo {

PersistentStore::OpenFailure PersistentStore::classify(const SqliteDatabase& db) {
    if (db.lastErrorWasBusy()) {
        return OpenFailure::Busy;
    }
    if (db.lastErrorWasDiskFull()) {
        return OpenFailure::DiskFull;
    }
    // Extended codes are on, so only the low byte is the primary code compared here.
    const int primary = db.lastErrorCode() & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) {
        return OpenFailure::NotAStore;
    }
    return OpenFailure::Other;
}

PersistentStore::~PersistentStore() {
    checkpointer_.stop();
}

bool PersistentStore::open(const QString& path, QString* error) {
    // The checkpointer works on the current handle, and db_.open below closes that connection.
    checkpointer_.stop();
    auto fail = [this, error](OpenFailure failure, const QString& reason) {
        openFailure_ = failure;
        if (error != nullptr) {
            *error = reason;
        }
        db_.close();
        return false;
    };
    openFailure_ = OpenFailure::None;
    // Read through a separate read-only connection first, so a locked or foreign file is reported
    // without being created or changed; a missing or empty file passes as NoFile.
    const StoreMetadataRead metadata = StoreMetadata::read(path);
    if (metadata.status == StoreMetadata::Status::Busy) {
        return fail(OpenFailure::Busy, metadata.error);
    }
    if (metadata.status == StoreMetadata::Status::Unreadable) {
        return fail(OpenFailure::NotAStore, metadata.error);
    }
    if (!db_.open(path, true)) {
        return fail(classify(db_), db_.lastError());
    }
    path_ = path;
    if (!db_.execute(QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !db_.execute(QStringLiteral("PRAGMA foreign_keys=ON")) ||
        !db_.execute(QStringLiteral("PRAGMA synchronous=NORMAL"))) {
        return fail(classify(db_), db_.lastError());
    }
    // A missing file or a different hash runs the migration, which also creates every table of a
    // new store.
    const bool current = metadata.status == StoreMetadata::Status::Read &&
                         metadata.metadata.versionHash == model_.versionHash();
    if (!current) {
        QString reason;
        if (!migrateInferred(&reason)) {
            return fail(classify(db_), reason);
        }
    }
    const auto maxId = db_.scalar(QStringLiteral("SELECT coalesce(max(id), 0) FROM %1")
                                      .arg(StoreSchema::quoted(StoreSchema::kObjectsTable)));
    if (!maxId) {
        return fail(classify(db_), db_.lastError());
    }
    // The side files exist now; whatever made them, they are the owner's alone.
    OwnerOnlyFiles::restrictStore(path);
    // coalesce gives 0 on an empty table, so ids start at 1; with a largest id of 41 the next is
    // 42.
    nextObjectId_ = maxId->toLongLong() + 1;
    startCheckpointer();
    return true;
}

void PersistentStore::startCheckpointer() {
    const auto mode = db_.scalar(QStringLiteral("PRAGMA journal_mode"));
    const auto pageSize = db_.scalar(QStringLiteral("PRAGMA page_size"));
    if (!mode || mode->toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0 ||
        !pageSize) {
        return; // a store in memory keeps no log
    }
    // Once the log starts again from its beginning, its file is cut back to the bound.
    const qint64 frameBytes = pageSize->toLongLong() + 24;
    db_.execute(QStringLiteral("PRAGMA journal_size_limit=%1")
                    .arg(qint64(logLimits_.boundFrames) * frameBytes));
    if (!checkpointer_.start(db_.handle(), path_, logLimits_)) {
        LOG_WARNING("The store's log is checkpointed on commit");
    }
}

// error must not be null. The schema work runs in one write transaction, so a failed step rolls
// back and leaves the old schema untouched.
bool PersistentStore::migrateInferred(QString* error) {
    if (!db_.begin()) {
        *error = db_.lastError();
        return false;
    }
    if (!StoreSchema::createOrExtend(db_, model_, error)) {
        db_.rollback();
        return false;
    }
    if (!db_.commit()) {
        *error = db_.lastError();
        db_.rollback();
        return false;
    }
    return true;
}

} // namespace cutivo
