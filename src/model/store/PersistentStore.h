#pragma once

#include <QString>

#include "model/store/ManagedObjectModel.h"
#include "model/store/SqliteDatabase.h"
#include "model/store/WalCheckpointer.h"

namespace cutivo {

// The SQLite file behind a context, opened for one model version.
class PersistentStore {
public:
    // Why open() failed. Only NotAStore means the file is not a store; the others leave a
    // healthy store that could not be used just now.
    enum class OpenFailure { None, NotAStore, Busy, DiskFull, Other };

    explicit PersistentStore(const ManagedObjectModel& model)
        : model_(model) {}
    ~PersistentStore();
    PersistentStore(const PersistentStore&) = delete;
    PersistentStore& operator=(const PersistentStore&) = delete;

    // How long the write-ahead log may grow. Set before open(); tests use small logs.
    void setLogLimits(WalCheckpointer::Limits limits) { logLimits_ = limits; }
    // The log's checkpoints run on a thread of their own while the store is open (unless the
    // thread could not start: the store then checkpoints on commit, as SQLite does by itself).
    const WalCheckpointer& checkpointer() const { return checkpointer_; }

    // Opens or creates the file. A store written by another model is brought up to this one by
    // inferred migration (new tables and columns); false with an error when the file cannot be
    // used at all.
    bool open(const QString& path, QString* error = nullptr);
    bool isOpen() const { return db_.isOpen(); }
    OpenFailure openFailure() const { return openFailure_; }
    const QString& path() const { return path_; }

    const ManagedObjectModel& model() const { return model_; }
    SqliteDatabase& database() { return db_; }

    qint64 allocateObjectId() { return nextObjectId_++; }

private:
    bool migrateInferred(QString* error);
    void startCheckpointer();
    static OpenFailure classify(const SqliteDatabase& db);

    const ManagedObjectModel& model_;
    SqliteDatabase db_;
    QString path_;
    qint64 nextObjectId_ = 1;
    OpenFailure openFailure_ = OpenFailure::None;
    WalCheckpointer::Limits logLimits_;
    // Declared after the connection: stopped before it closes.
    WalCheckpointer checkpointer_;
};

} // namespace cutivo
