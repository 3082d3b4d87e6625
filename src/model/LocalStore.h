#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

#include "model/store/ManagedObjectContext.h"
#include "model/store/PersistentStore.h"
#include "model/transform/AtRestPassword.h"

namespace cutivo {

// The store file of this user on this machine, opened once, with its working context.
class LocalStore {
public:
    static constexpr const char* kFileName = "nevalo.sqlite";
    static constexpr const char* kLockFileName = "nevalo.lock";

    // Why the store is not open.
    enum class Problem {
        None,
        // Another running program holds the store folder's lock.
        InUse,
        // The file stayed locked by another connection past the busy timeout.
        Busy,
        DiskFull,
        // The file is not a store: it was moved aside (see setAsidePath()).
        NotAStore,
        // Anything else (permissions, I/O); the file is left where it is.
        Other,
    };

    // The per-user data folder named after the executable.
    static QString defaultFolder();

    LocalStore(QString folder, AtRestPassword password);
    ~LocalStore();

    const QString& folder() const { return folder_; }
    QString storePath() const;

    // Takes the store folder's lock for the life of this object (the folder is created
    // owner-only when missing). False when another live program holds it.
    bool lock();
    bool isLocked() const { return lock_ && lock_->isLocked(); }

    // Opens the store (inferred migration included), after taking the lock. A file that is
    // not a store is moved aside under a new name in the same folder (nothing is deleted); a
    // store that is busy, on a full disk or otherwise unusable is left as it is. The store then
    // stays closed until restart.
    bool open();
    bool isOpen() const { return context_ != nullptr; }
    // Closes the store (pending edits are dropped); the lock stays.
    void close();
    Problem problem() const { return problem_; }
    QString problemDetail() const { return problemDetail_; }
    // Where an unreadable store was moved, if it was.
    const QString& setAsidePath() const { return setAsidePath_; }

    // Moves the store (with its side files) aside under a dated name in the same folder, so the
    // next open starts an empty store. Only while the store is not open. Returns the new path.
    QString setStoreAside(const QString& reason);

    // The working context; null when the store could not be opened.
    ManagedObjectContext* context() const { return context_.get(); }

private:
    QString folder_;
    AtRestPassword password_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<PersistentStore> store_;
    std::unique_ptr<ManagedObjectContext> context_;
    Problem problem_ = Problem::None;
    QString problemDetail_;
    QString setAsidePath_;
};

} // namespace cutivo
