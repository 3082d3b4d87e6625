#pragma once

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

    // The per-user data folder named after the executable.
    static QString defaultFolder();

    LocalStore(QString folder, AtRestPassword password);
    ~LocalStore();

    const QString& folder() const { return folder_; }
    QString storePath() const;

    // Opens the store (inferred migration included). A file that cannot be opened is moved
    // aside under a new name in the same folder; the store then stays closed until restart.
    bool open();
    bool isOpen() const { return context_ != nullptr; }
    // Where an unreadable store was moved, if it was.
    const QString& setAsidePath() const { return setAsidePath_; }

    // The working context; null when the store could not be opened.
    ManagedObjectContext* context() const { return context_.get(); }

private:
    void setUnreadableFileAside();

    QString folder_;
    AtRestPassword password_;
    std::unique_ptr<PersistentStore> store_;
    std::unique_ptr<ManagedObjectContext> context_;
    QString setAsidePath_;
};

} // namespace cutivo
