/*
 * Runs the built program as a child process, without a window, against a temporary store folder
 * and a test keyring, to check how it treats the store's at-rest key. The fixture clears the key
 * item before and after each test. It starts the program with extra flags and returns the exit
 * code and trimmed output. It also hashes the folder's files to prove a run changed nothing, and
 * writes and reads back a patient and a picture with a given key. The tests cover exporting and
 * importing the key, a key lost from or replaced in the key store, a first run on an empty folder,
 * and a store already held open.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../support/TestKeyring.h"
#include "app/AtRestKeyFile.h"
#include "model/LocalStore.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Patient.h"
#include "security/AtRestKey.h"
#include "security/SecretStore.h"

namespace cutivo {
namespace {

const QString kService = QString::fromLatin1(AtRestKey::kService);
const QString kAccount = QString::fromLatin1(AtRestKey::kAccount);

struct ProgramRun {
    int code = -1;
    QString output;
};

// The program without a window, on its own store folder, with the test keyring.
class StoreKeyRecoveryTest : public ::testing::Test {
protected:
    QTemporaryDir data;
    QTemporaryDir elsewhere;

    void SetUp() override {
        // Tests that touch the key store run only inside the test keyring, so the user's own
        // keyring is never written.
        if (!test::insideTestKeyring()) {
            GTEST_SKIP() << test::kNeedsTestKeyring;
        }
        // Removing the item first means each test starts with no key in the key store.
        SecretStore::remove(kService, kAccount);
    }
    void TearDown() override {
        if (test::insideTestKeyring()) {
            SecretStore::remove(kService, kAccount);
        }
    }

    ProgramRun run(QStringList arguments) {
        QProcess process;
        process.setProgram(QStringLiteral(CUTIVO_EXE));
        // Every run uses the fixture's folder, so runs within one test see one another's store.
        arguments << "--headless"
                  << "--data-dir" << data.path();
        process.setArguments(arguments);
        process.start();
        EXPECT_TRUE(process.waitForStarted(10000));
        // Closing standard input lets a program that waits for input see its end instead of
        // hanging until the timeout.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        // A crash or kill gives -1, so it can never pass for an expected exit code.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()).trimmed()};
    }

    QString storePath() const { return QDir(data.path()).filePath(LocalStore::kFileName); }

    // Every file of the store folder with a hash of its bytes.
    QMap<QString, QByteArray> folderSnapshot() const {
        QMap<QString, QByteArray> snapshot;
        for (const QFileInfo& info : QDir(data.path()).entryInfoList(QDir::Files)) {
            // The lock file is skipped so that only the store's own files are compared.
            if (info.fileName() == QLatin1String(LocalStore::kLockFileName)) {
                continue;
            }
            QFile file(info.filePath());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            snapshot.insert(info.fileName(),
                            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
        }
        return snapshot;
    }

    // Writes a patient with a health number and a picture under `key`; returns their ids.
    std::pair<qint64, qint64> storeRecords(const QString& key) {
        // The store is opened with the given key supplied by the closure, without going through
        // the key store.
        LocalStore store(data.path(), [key] { return std::optional<QString>(key); });
        EXPECT_TRUE(store.open());
        auto* patient = Patient::patientWithEmail("p@x.org", "", *store.context());
        patient->setHealthNo("HN-5150");
        auto* picture = store.context()->insert<BodyPartImage>();
        picture->setPatient(patient);
        QImage image(24, 24, QImage::Format_RGB32);
        image.fill(qRgb(90, 40, 30));
        picture->setThumbnail(image);
        EXPECT_TRUE(store.context()->save());
        return {patient->objectId(), picture->objectId()};
    }

    // Reads them back with the key the key store now holds.
    void expectReadable(std::pair<qint64, qint64> ids) {
        // The key comes from the key store, so this passes only when the program has put the right
        // key back there.
        const SecretStore::Lookup stored = SecretStore::lookup(kService, kAccount);
        ASSERT_EQ(stored.status, SecretStore::Status::Found);
        LocalStore store(data.path(),
                         [key = stored.secret] { return std::optional<QString>(key); });
        ASSERT_TRUE(store.open());
        auto* patient = static_cast<Patient*>(store.context()->existingObject(ids.first));
        auto* picture = static_cast<BodyPartImage*>(store.context()->existingObject(ids.second));
        ASSERT_NE(patient, nullptr);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(patient->healthNo(), "HN-5150");
        // Pixel (2,2) of the 24 by 24 picture must keep its fill colour after being written and
        // read back.
        EXPECT_EQ(picture->thumbnail().pixel(2, 2), qRgb(90, 40, 30));
    }
};

// A key store that lost the key (a reset keyring) or holds another one (a key made by mistake):
// the program says so and changes nothing; the exported key brings every value back.
TEST_F(StoreKeyRecoveryTest, ALostKeyIsReportedNotReplacedAndTheExportedKeyRestoresTheStore) {
    const QString keyFile = elsewhere.filePath("store.key");
    // This first run on an empty folder makes the key and writes it to the file.
    ProgramRun first = run({"--export-key", keyFile});
    ASSERT_EQ(first.code, 0) << first.output.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFile).constData(), &info), 0);
    // Masking with 0777 keeps only the permission bits; 0600 is read and write for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the key file is the owner's alone";
    const auto exported = AtRestKeyFile::read(keyFile);
    ASSERT_TRUE(exported.has_value());
    EXPECT_EQ(*exported, SecretStore::lookup(kService, kAccount).secret);
    const auto ids = storeRecords(*exported);

    // First the item is removed, then replaced by a wrong key; the second round starts from the
    // key imported at the end of the first.
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "key item replaced" : "key item removed");
        if (replaced) {
            ASSERT_TRUE(SecretStore::store(kService, kAccount, "a-key-made-by-mistake"));
        } else {
            ASSERT_TRUE(SecretStore::remove(kService, kAccount));
        }
        const auto before = folderSnapshot();
        for (const char* mode : {"--print-first-screen", "--list-patients"}) {
            const ProgramRun stopped = run({mode});
            // Exit code 3 marks a key problem; both modes must stop with it and point the user to
            // importing the key.
            EXPECT_EQ(stopped.code, 3) << stopped.output.toStdString();
            EXPECT_TRUE(stopped.output.contains("key store")) << stopped.output.toStdString();
            EXPECT_TRUE(stopped.output.contains("Import the key")) << stopped.output.toStdString();
        }
        EXPECT_EQ(folderSnapshot(), before) << "the store is left as it was";
        const SecretStore::Lookup item = SecretStore::lookup(kService, kAccount);
        if (replaced) {
            EXPECT_EQ(item.secret, "a-key-made-by-mistake");
        } else {
            EXPECT_EQ(item.status, SecretStore::Status::Missing) << "no new key was made";
        }

        // A file with some other key is refused; the exported one is taken.
        const QString wrongFile = elsewhere.filePath("wrong.key");
        ASSERT_TRUE(AtRestKeyFile::write(wrongFile, "not-the-stores-key"));
        const ProgramRun refused = run({"--import-key", wrongFile});
        // A file whose key does not open the store ends with a nonzero code and says so.
        EXPECT_NE(refused.code, 0);
        EXPECT_TRUE(refused.output.contains("does not open")) << refused.output.toStdString();
        const ProgramRun imported = run({"--import-key", keyFile});
        EXPECT_EQ(imported.code, 0) << imported.output.toStdString();
        expectReadable(ids);
        // After the import the program starts normally and shows the login screen.
        EXPECT_EQ(run({"--print-first-screen"}).output, "login");
    }
}

TEST_F(StoreKeyRecoveryTest, ANewStoreGetsAKeyWithoutAWord) {
    // With no key and no store, the program makes a key itself and goes to login without asking.
    const ProgramRun first = run({"--print-first-screen"});
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(first.output, "login");
    EXPECT_EQ(SecretStore::lookup(kService, kAccount).status, SecretStore::Status::Found);
}

TEST_F(StoreKeyRecoveryTest, ASecondProgramOnTheStoreSaysItIsInUseAndLeaves) {
    // Opening the store in this process holds it, so the child finds it taken.
    LocalStore holder(data.path(), [] { return std::optional<QString>(QStringLiteral("k")); });
    ASSERT_TRUE(holder.open());
    const ProgramRun second = run({"--print-first-screen"});
    // Exit code 2 marks a store in use, and the store file itself is kept.
    EXPECT_EQ(second.code, 2);
    EXPECT_TRUE(second.output.contains("in use")) << second.output.toStdString();
    EXPECT_TRUE(QFile::exists(storePath()));
}

} // namespace
} // namespace cutivo
