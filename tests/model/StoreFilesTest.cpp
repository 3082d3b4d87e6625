/*
 * Checks how the store's files are kept on disk. The store folder, store file, -wal and -shm side
 * files, lock file and migration copies must end up with owner-only modes, even under umask 0 or
 * when they were found wider. A store that another SQLite connection locks briefly is waited for.
 * One locked past the timeout is reported Busy and left in place. A file that is not a store is
 * set aside and logged. The folder lock refuses a second LocalStore but takes over a lock whose
 * process is gone. LockHolder provides the foreign lock, and modeOf reads the resulting modes.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

#include "LogCapture.h"
#include "TestStore.h"
#include "model/CutivoModel.h"
#include "model/entities/Patient.h"
#include "model/migration/CutivoMappings.h"
#include "model/migration/ProgressiveMigrationManager.h"
#include "model/store/StoreMetadata.h"

namespace cutivo {
namespace {

// Runs with the widest umask, so only the program's own modes can keep others out.
class OpenUmask {
public:
    // umask(0) returns the previous mask, which the destructor restores so later tests in the
    // process do not inherit umask 0.
    OpenUmask()
        : previous_(::umask(0)) {}
    ~OpenUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

// Keeps the permission, setuid, setgid and sticky bits (07777) and drops the file-type bits, so
// the result compares exactly with 0600 or 0700. A failed stat is reported and yields 0.
mode_t modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

// Password supplier for LocalStore that gives the fixture password on every call.
const AtRestPassword kKey = [] { return std::optional<QString>(test::kTestPassword); };

TEST(StoreFiles, FolderStoreAndSideFilesAreTheOwnersAlone) {
    OpenUmask umask;
    QTemporaryDir parent;
    // The folder does not exist yet, so its mode can only come from the store's own creation.
    const QString folder = parent.filePath("data/Cutivo");
    LocalStore store(folder, kKey);
    ASSERT_TRUE(store.open());
    auto* patient = Patient::patientWithEmail("p@x.org", "", *store.context());
    patient->setFirstName("Ada");
    // Saving writes through the log, so the -wal and -shm files exist for the checks below.
    ASSERT_TRUE(store.context()->save());

    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(store.storePath()), 0600u);
    for (const char* side : {"-wal", "-shm"}) {
        const QString path = store.storePath() + QLatin1String(side);
        ASSERT_TRUE(QFileInfo::exists(path)) << side;
        EXPECT_EQ(modeOf(path), 0600u) << side;
    }
    EXPECT_EQ(modeOf(QDir(folder).filePath(LocalStore::kLockFileName)), 0600u);
}

TEST(StoreFiles, AnExistingWideStoreIsNarrowedWhenOpened) {
    OpenUmask umask;
    QTemporaryDir dir;
    {
        LocalStore store(dir.path(), kKey);
        ASSERT_TRUE(store.open());
    }
    const QString path = QDir(dir.path()).filePath(LocalStore::kFileName);
    // In Qt's permission flags, 0x6644 is read and write for the owner, read for group and others;
    // 0x7755 for the folder adds execute and lets group and others in.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::Permissions(0x6644)));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::Permissions(0x7755)));
    LocalStore store(dir.path(), kKey);
    ASSERT_TRUE(store.open());
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(dir.path()), 0700u);
}

TEST(StoreFiles, TheMigrationsCopiesAreTheOwnersAlone) {
    OpenUmask umask;
    QTemporaryDir dir;
    QTemporaryDir saved;
    const QString path = dir.filePath(LocalStore::kFileName);
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(CUTIVO_TEST_DATA_DIR "/model/store-model1.sqlite"), path));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::Permissions(0x6644)));
    ProgressiveMigrationManager manager(CutivoModel::allModels(), CutivoMappings::all());
    manager.setSavedCopiesFolder(saved.path());
    // The copy starts wide, so 0600 afterwards comes from the migration itself; each saved copy is
    // checked too.
    ASSERT_TRUE(manager.progressivelyMigrateURL(path, CutivoModel::current()).ok);
    EXPECT_EQ(modeOf(path), 0600u) << "the migrated store was written by the migration";
    ASSERT_EQ(manager.savedCopies().size(), 3);
    for (const QString& copy : manager.savedCopies()) {
        EXPECT_EQ(modeOf(copy), 0600u) << copy.toStdString();
    }
}

// Holds an exclusive lock on a store file for a while from another connection.
class LockHolder {
public:
    LockHolder(const QString& path, int milliseconds) {
        const QByteArray file = QFile::encodeName(path);
        EXPECT_EQ(sqlite3_open(file.constData(), &db_), SQLITE_OK);
        // In WAL mode a writer does not block readers, so the connection switches to a rollback
        // journal, where an exclusive lock keeps readers out as well.
        EXPECT_EQ(sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        // The lock lasts until this thread commits, after the given milliseconds.
        release_ = std::thread([this, milliseconds] {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        });
    }
    ~LockHolder() {
        // Joined before closing, because the thread uses db_ for its COMMIT.
        release_.join();
        sqlite3_close(db_);
    }

private:
    sqlite3* db_ = nullptr;
    std::thread release_;
};

TEST(StoreFiles, AMomentarilyBusyStoreIsWaitedForNotMovedAside) {
    test::TestStore t;
    Patient::patientWithEmail("p@x.org", "", t.context())->setFirstName("Ada");
    ASSERT_TRUE(t.context().save());
    const QString path = t.store->storePath();
    // The store is released so that the LockHolder's lock is the only one on the file.
    t.store.reset();
    {
        LockHolder busy(path, 400);
        const StoreMetadataRead read = StoreMetadata::read(path);
        // The read uses its default wait, which the test expects to outlast the 400 ms lock.
        EXPECT_EQ(read.status, StoreMetadata::Status::Read) << read.error.toStdString();
    }
    {
        LockHolder busy(path, 400);
        LocalStore store(t.dir.path(), kKey);
        ASSERT_TRUE(store.open());
        // An empty set-aside path means the busy file was not taken for a broken one.
        EXPECT_TRUE(store.setAsidePath().isEmpty());
        EXPECT_EQ(store.context()->count(FetchRequest::all("Patient")), 1);
    }
}

TEST(StoreFiles, AStoreBusyPastTheTimeoutIsLeftWhereItIs) {
    test::TestStore t;
    ASSERT_TRUE(t.context().save());
    const QString path = t.store->storePath();
    t.store.reset();
    LockHolder busy(path, 600);
    // A 50 ms wait against a 600 ms lock: reported Busy, and the file stays.
    const StoreMetadataRead read = StoreMetadata::read(path, 50);
    EXPECT_EQ(read.status, StoreMetadata::Status::Busy);
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST(StoreFiles, AFileThatIsNoStoreIsMovedAsideAndTheLogSaysSo) {
    QTemporaryDir dir;
    QFile junk(QDir(dir.path()).filePath(LocalStore::kFileName));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' cannot be read as an SQLite file, so open fails with NotAStore.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    test::LogCapture capture;
    LocalStore store(dir.path(), kKey);
    EXPECT_FALSE(store.open());
    EXPECT_EQ(store.problem(), LocalStore::Problem::NotAStore);
    EXPECT_TRUE(QFileInfo::exists(store.setAsidePath()));
    EXPECT_EQ(capture.count("Deleting the store"), 0) << "nothing is deleted";
    EXPECT_EQ(capture.count("nothing was deleted"), 1);
}

TEST(StoreFiles, ASecondProgramOnTheSameFolderIsRefused) {
    QTemporaryDir dir;
    LocalStore first(dir.path(), kKey);
    ASSERT_TRUE(first.open());
    LocalStore second(dir.path(), kKey);
    // lock() alone already fails while first holds the folder.
    EXPECT_FALSE(second.lock());
    EXPECT_FALSE(second.open());
    EXPECT_EQ(second.problem(), LocalStore::Problem::InUse);
    EXPECT_EQ(second.context(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(first.storePath())) << "nothing moved aside";
    EXPECT_TRUE(second.setAsidePath().isEmpty());
}

TEST(StoreFiles, ALockLeftByAnEndedProgramIsTakenOver) {
    QTemporaryDir dir;
    QFile stale(QDir(dir.path()).filePath(LocalStore::kLockFileName));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // The lock file's form: process id, application name, host name. No process has id 0x7ffffffe.
    stale.write("2147483646\ncutivo\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    LocalStore store(dir.path(), kKey);
    // The host name matches this machine, so the process id is checked here, found absent, and the
    // lock is taken over.
    EXPECT_TRUE(store.open());
}

} // namespace
} // namespace cutivo
