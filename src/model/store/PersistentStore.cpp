#include "model/store/PersistentStore.h"

#include "log/Log.h"
#include "model/store/StoreMetadata.h"
#include "model/store/StoreSchema.h"

namespace cutivo {

bool PersistentStore::open(const QString& path, QString* error) {
    auto fail = [this, error](const QString& reason) {
        if (error != nullptr) {
            *error = reason;
        }
        db_.close();
        return false;
    };
    const StoreMetadataRead metadata = StoreMetadata::read(path);
    if (metadata.status == StoreMetadata::Status::Unreadable) {
        return fail(metadata.error);
    }
    if (!db_.open(path, true)) {
        return fail(db_.lastError());
    }
    path_ = path;
    if (!db_.execute(QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !db_.execute(QStringLiteral("PRAGMA foreign_keys=ON")) ||
        !db_.execute(QStringLiteral("PRAGMA synchronous=NORMAL"))) {
        return fail(db_.lastError());
    }
    const bool current = metadata.status == StoreMetadata::Status::Read &&
                         metadata.metadata.versionHash == model_.versionHash();
    if (!current) {
        QString reason;
        if (!migrateInferred(&reason)) {
            return fail(reason);
        }
    }
    const auto maxId = db_.scalar(QStringLiteral("SELECT coalesce(max(id), 0) FROM %1")
                                      .arg(StoreSchema::quoted(StoreSchema::kObjectsTable)));
    if (!maxId) {
        return fail(db_.lastError());
    }
    nextObjectId_ = maxId->toLongLong() + 1;
    return true;
}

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
