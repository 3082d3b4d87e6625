/*
 * Manages the store folder for one user: it takes the folder's lock file, opens the persistent
 * store with the current model, and builds the working context with entity classes and at-rest
 * transformers. open() takes the lock itself. close() drops the context and store but keeps the
 * lock. setStoreAside only acts while no context exists. Each open failure is recorded in problem_
 * and problemDetail_ for the caller to show, and leaves both store and context null.
 */
#include "model/LocalStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "log/Log.h"
#include "model/CutivoModel.h"
#include "model/store/OwnerOnlyFiles.h"
#include "model/transform/ImageToDataTransformer.h"
#include "model/transform/SecureTransformer.h"

namespace cutivo {

// The folder is named after the executable's file name, falling back to "Cutivo" when there is no
// application object. For example, an executable named cutivo gives <GenericDataLocation>/cutivo.
QString LocalStore::defaultFolder() {
    QString name = QCoreApplication::instance() != nullptr
                       ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                       : QString();
    if (name.isEmpty()) {
        name = QStringLiteral("Cutivo");
    }
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(name);
}

LocalStore::LocalStore(QString folder, AtRestPassword password)
    : folder_(std::move(folder))
    , password_(std::move(password)) {}

// The context is released before the store, because it was built on *store_.
LocalStore::~LocalStore() {
    context_.reset();
    store_.reset();
}

QString LocalStore::storePath() const { return QDir(folder_).filePath(QString::fromLatin1(kFileName)); }

bool LocalStore::lock() {
    // A repeat call does not create a second lock file.
    if (isLocked()) {
        return true;
    }
    if (!OwnerOnlyFiles::makeFolder(folder_)) {
        problem_ = Problem::Other;
        problemDetail_ = QStringLiteral("the store folder cannot be created");
        return false;
    }
    lock_ = std::make_unique<QLockFile>(QDir(folder_).filePath(QString::fromLatin1(kLockFileName)));
    // A lock left by a program that is no longer running is taken over at once.
    lock_->setStaleLockTime(0);
    // A timeout of 0 means no waiting: the call either takes the lock now or fails.
    if (lock_->tryLock(0)) {
        OwnerOnlyFiles::restrictFile(lock_->fileName());
        return true;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    // pid stays 0 if the holder's info cannot be read. Resetting lock_ makes isLocked() false, so
    // a later lock() tries again.
    lock_->getLockInfo(&pid, &host, &application);
    LOG_ERROR("The store is in use by another program (process {})", pid);
    problem_ = Problem::InUse;
    problemDetail_ = QStringLiteral("process %1").arg(pid);
    lock_.reset();
    return false;
}

bool LocalStore::open() {
    if (context_) {
        return true;
    }
    if (!lock()) {
        return false;
    }
    LOG_INFO("Store folder: {}", folder_.toStdString());
    store_ = std::make_unique<PersistentStore>(CutivoModel::current());
    QString error;
    if (!store_->open(storePath(), &error)) {
        LOG_ERROR("Unresolved error {}, {}", error.toStdString(), storePath().toStdString());
        problemDetail_ = error;
        // Only a file that is not a store is moved aside. setStoreAside refuses while a context
        // exists, and none does here, because open returned early at the top when one did.
        switch (store_->openFailure()) {
        case PersistentStore::OpenFailure::NotAStore:
            problem_ = Problem::NotAStore;
            store_.reset();
            setStoreAside(QStringLiteral("unreadable"));
            break;
        case PersistentStore::OpenFailure::Busy:
            problem_ = Problem::Busy;
            LOG_ERROR("The store is busy; it is left as it is");
            break;
        case PersistentStore::OpenFailure::DiskFull:
            problem_ = Problem::DiskFull;
            LOG_ERROR("The disk is full; the store is left as it is");
            break;
        default:
            problem_ = Problem::Other;
            LOG_ERROR("The store cannot be opened; it is left as it is");
            break;
        }
        store_.reset();
        return false;
    }
    problem_ = Problem::None;
    problemDetail_.clear();
    context_ = std::make_unique<ManagedObjectContext>(*store_);
    CutivoModel::registerClasses(*context_);
    // One cipher per store session: its values share one salt pair, so keys are derived once.
    const auto cipher = std::make_shared<AtRestCipher>();
    context_->setTransformer(AttributeType::Picture,
                             std::make_shared<ImageToDataTransformer>(password_, cipher));
    context_->setTransformer(AttributeType::Secure,
                             std::make_shared<SecureTransformer>(password_, cipher));
    return true;
}

void LocalStore::close() {
    context_.reset();
    store_.reset();
}

QString LocalStore::setStoreAside(const QString& reason) {
    const QString path = storePath();
    // This returns empty while the store is open or when there is no file to move.
    if (context_ || !QFileInfo::exists(path)) {
        return {};
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The new name is "nevalo.<reason>-<UTC stamp>.sqlite". If that is taken, a -2, -3, and so on
    // suffix is added until the name is free.
    const QString base = QStringLiteral("nevalo.%1-%2").arg(reason, stamp);
    QString aside = QDir(folder_).filePath(base + QStringLiteral(".sqlite"));
    for (int n = 2; QFileInfo::exists(aside); ++n) {
        aside = QDir(folder_).filePath(QStringLiteral("%1-%2.sqlite").arg(base).arg(n));
    }
    if (!QFile::rename(path, aside)) {
        LOG_ERROR("Could not move the store aside");
        return {};
    }
    // The WAL and shared-memory side files follow the store file. Their rename results are
    // ignored, since these files may not exist.
    for (const char* sidecar : {"-wal", "-shm"}) {
        QFile::rename(path + QLatin1String(sidecar), aside + QLatin1String(sidecar));
    }
    OwnerOnlyFiles::restrictStore(aside);
    setAsidePath_ = aside;
    LOG_WARNING("The store was moved aside to {}; nothing was deleted", aside.toStdString());
    return aside;
}

} // namespace cutivo
