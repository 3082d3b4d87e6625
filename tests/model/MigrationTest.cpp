/*
 * Tests how older store files are brought to the current model, and how LocalStore opens files it
 * finds. OldStore copies a committed fixture into a temporary folder, and manager builds a
 * ProgressiveMigrationManager over all models and mappings that keeps its saved copies in a second
 * folder. After a migration, expectSampleContent opens the folder through LocalStore with the test
 * password and checks the fixture's records by their mapped values. LogCapture is used to check
 * the log lines the migration and MigrationCheck write.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestStore.h"
#include "model/CutivoModel.h"
#include "model/LocalStore.h"
#include "model/entities/Checkup.h"
#include "model/entities/Doctor.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Patient.h"
#include "model/migration/CutivoMappings.h"
#include "model/migration/MigrationCheck.h"
#include "model/migration/ProgressiveMigrationManager.h"
#include "model/store/StoreMetadata.h"

namespace cutivo {
namespace {

// CUTIVO_TEST_DATA_DIR is a string literal joined at compile time with "/model/".
QString fixture(const char* name) {
    return QStringLiteral(CUTIVO_TEST_DATA_DIR "/model/") + QLatin1String(name);
}

// A folder holding a copy of one of the committed older stores.
struct OldStore {
    QTemporaryDir dir;
    QTemporaryDir saved;
    // The permissions are reset after copying, so the migration can rewrite the file whatever mode
    // the fixture had.
    explicit OldStore(const char* name) {
        QFile::copy(fixture(name), path());
        QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QString path() const { return dir.filePath(LocalStore::kFileName); }
    // Reads the version name from the store's metadata without opening a context.
    QString version() const { return StoreMetadata::read(path()).metadata.versionName; }
};

ProgressiveMigrationManager manager(OldStore& old) {
    ProgressiveMigrationManager m(CutivoModel::allModels(), CutivoMappings::all());
    m.setSavedCopiesFolder(old.saved.path());
    return m;
}

// Opens the migrated store and checks the sample's records came through with mapped values.
void expectSampleContent(const QString& folder) {
    LocalStore store(folder, [] { return std::optional<QString>(test::kTestPassword); });
    ASSERT_TRUE(store.open());
    auto& context = *store.context();
    const auto doctors = context.fetchAs<Doctor>(FetchRequest::all("Doctor"));
    ASSERT_EQ(doctors.size(), 1);
    EXPECT_EQ(doctors.first()->workPhone(), "+1 514 555 0100");
    EXPECT_EQ(doctors.first()->address(), "12 Rue des Lilas");
    const auto patients = context.fetchAs<Patient>({"Patient", "ssid = ?", {101}});
    ASSERT_EQ(patients.size(), 1);
    EXPECT_EQ(patients.first()->healthNo(), "HN-4411");
    EXPECT_EQ(patients.first()->workPhone(), "+1 438 555 0199");
    const auto checkups = context.fetchAs<Checkup>(FetchRequest::all("Checkup"));
    ASSERT_EQ(checkups.size(), 1);
    // Order matters here: the dermoscopic image must come first and the clinical one second.
    const auto images = checkups.first()->microImages();
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0]->imageType(), Image::Dermoscopic);
    EXPECT_EQ(images[1]->imageType(), Image::Clinical);
    EXPECT_EQ(images[1]->image()->data().size(), QSize(64, 48));
    EXPECT_EQ(context.count(FetchRequest::all("Permission")), 2);
}

// Model 1 goes through three steps to Model 4; one saved copy is kept per step, each carrying the
// version the store had before that step.
TEST(Migration, EveryStepBringsTheOldestStoreToTheCurrentModel) {
    OldStore old("store-model1.sqlite");
    ASSERT_EQ(old.version(), "Model");
    auto m = manager(old);
    test::LogCapture capture;
    const auto result = m.progressivelyMigrateURL(old.path(), CutivoModel::current());
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(old.version(), "Model 4");
    EXPECT_EQ(m.savedCopies().size(), 3);
    for (const QString& copy : m.savedCopies()) {
        EXPECT_TRUE(QFile::exists(copy));
    }
    EXPECT_EQ(StoreMetadata::read(m.savedCopies().at(0)).metadata.versionName, "Model");
    EXPECT_EQ(StoreMetadata::read(m.savedCopies().at(1)).metadata.versionName, "Model 2");
    EXPECT_EQ(StoreMetadata::read(m.savedCopies().at(2)).metadata.versionName, "Model 3");
    // No leftover destination was found before the first step, so the log reports 0.
    EXPECT_EQ(capture.count("Migration: Had old DB: 0"), 1);
    // The intermediate destination file of the first step must be gone once the run ends.
    EXPECT_FALSE(
        QFile::exists(ProgressiveMigrationManager::destinationPath(old.path(), "Model 2")));
    expectSampleContent(old.dir.path());
}

TEST(Migration, TheStepsFromTheMiddleVersion) {
    OldStore old("store-model2.sqlite");
    auto m = manager(old);
    ASSERT_TRUE(m.progressivelyMigrateURL(old.path(), CutivoModel::current()).ok);
    EXPECT_EQ(m.savedCopies().size(), 2);
    expectSampleContent(old.dir.path());
}

// A half-written file at the destination path is removed before the step, the log reports 1, and
// the migration still succeeds.
TEST(Migration, LeftoverDestinationOfACrashedRunIsRemovedFirst) {
    OldStore old("store-model1.sqlite");
    const QString leftover = ProgressiveMigrationManager::destinationPath(old.path(), "Model 2");
    EXPECT_TRUE(leftover.endsWith("nevalo_Model 2.sqlite"));
    QFile file(leftover);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("half-written");
    file.close();
    auto m = manager(old);
    test::LogCapture capture;
    ASSERT_TRUE(m.progressivelyMigrateURL(old.path(), CutivoModel::current()).ok);
    EXPECT_EQ(capture.count("Migration: Had old DB: 1"), 1);
}

TEST(Migration, MissingStepsFailWithTheirMessagesAndLeaveTheStore) {
    OldStore old("store-model1.sqlite");
    // The store's bytes before the failed runs, compared at the end to show that nothing was
    // written.
    const QByteArray before = [&] {
        QFile f(old.path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ProgressiveMigrationManager noMappings(CutivoModel::allModels(), {});
    auto result = noMappings.progressivelyMigrateURL(old.path(), CutivoModel::current());
    EXPECT_FALSE(result.ok);
    // Both failures share code 8001 and differ only in their message.
    EXPECT_EQ(result.code, 8001);
    EXPECT_EQ(result.message, "No mapping model found in bundle");

    ProgressiveMigrationManager noModels({}, CutivoMappings::all());
    result = noModels.progressivelyMigrateURL(old.path(), CutivoModel::current());
    EXPECT_EQ(result.message, "No models found!");
    EXPECT_EQ(result.code, 8001);

    QFile after(old.path());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST(MigrationCheck, ReportsEachStartingPoint) {
    QTemporaryDir empty;
    EXPECT_EQ(MigrationCheck::run(empty.filePath(LocalStore::kFileName)),
              MigrationCheck::Outcome::NoStore);
    test::TestStore current;
    test::LogCapture capture;
    // An up-to-date store is reported Compatible and logged as such.
    EXPECT_EQ(MigrationCheck::run(current.store->storePath()), MigrationCheck::Outcome::Compatible);
    EXPECT_EQ(capture.count("Migration: Model compatible - 1"), 1);
    OldStore old("store-model2.sqlite");
    EXPECT_TRUE(MigrationCheck::needsMigration(old.path()));
    // run migrates the old store in place, so needsMigration is false afterwards.
    EXPECT_EQ(MigrationCheck::run(old.path()), MigrationCheck::Outcome::Migrated);
    EXPECT_FALSE(MigrationCheck::needsMigration(old.path()));
}

// A file of 4096 'x' bytes: open fails with no context, the file is moved to setAsidePath, and a
// second LocalStore then starts an empty store.
TEST(StoreOpening, AFileThatIsNoStoreIsSetAsideAndAFreshStoreFollows) {
    QTemporaryDir dir;
    const QString path = dir.filePath(LocalStore::kFileName);
    QFile junk(path);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    const AtRestPassword key = [] { return std::optional<QString>(test::kTestPassword); };
    {
        LocalStore store(dir.path(), key);
        EXPECT_FALSE(store.open());
        EXPECT_EQ(store.context(), nullptr);
        EXPECT_FALSE(QFile::exists(path));
        ASSERT_FALSE(store.setAsidePath().isEmpty());
        EXPECT_TRUE(QFile::exists(store.setAsidePath()));
    }
    LocalStore next(dir.path(), key);
    ASSERT_TRUE(next.open());
    EXPECT_EQ(next.context()->count(FetchRequest::all("Patient")), 0);
}

TEST(StoreOpening, AnUnknownOlderLayoutGainsTheNewTablesAndColumns) {
    QTemporaryDir dir;
    // A model named "Early", with only Patient holding firstName and an ssid defaulting to -1,
    // saved straight through PersistentStore as the older layout.
    ManagedObjectModel small("Early");
    ModelBuilder(small).entity("Patient").text("firstName").integer("ssid", -1);
    ASSERT_TRUE(small.finalise());
    {
        PersistentStore store(small);
        ASSERT_TRUE(store.open(dir.filePath(LocalStore::kFileName)));
        ManagedObjectContext context(store);
        context.insertNewObject("Patient")->setValue("firstName", "Early");
        ASSERT_TRUE(context.save());
    }
    LocalStore store(dir.path(), [] { return std::optional<QString>(test::kTestPassword); });
    // LocalStore opens it without a migration step: the old row keeps its value, and the Mole
    // table now exists and is empty.
    ASSERT_TRUE(store.open());
    const auto patients = store.context()->fetchAs<Patient>(FetchRequest::all("Patient"));
    ASSERT_EQ(patients.size(), 1);
    EXPECT_EQ(patients.first()->firstName(), "Early");
    EXPECT_EQ(store.context()->count(FetchRequest::all("Mole")), 0);
}

} // namespace
} // namespace cutivo
