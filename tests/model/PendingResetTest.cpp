// Records left pending by an interrupted upload or phone sync are found through partial indexes
// from Model 4 on; a store of the model before is upgraded and still reset as it must be.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestStore.h"
#include "model/CoreDataUtil.h"
#include "model/CutivoModel.h"
#include "model/LocalStore.h"
#include "model/migration/CutivoMappings.h"
#include "model/migration/ProgressiveMigrationManager.h"
#include "model/store/ManagedObjectContext.h"
#include "model/store/StoreMetadata.h"

namespace cutivo {
namespace {

// The store password is given as a callable, and this one returns the test password whenever the
// store asks for it.
const AtRestPassword kKey = [] {
    return std::optional<QString>(QString::fromLatin1(test::kTestPassword));
};

// One row written into the older store, together with the values the start-up reset is expected to
// leave in it.
struct Pending {
    const char* entity;
    qint64 synced;
    qint64 offlineSynced;
    qint64 fullSizeImageSynced; // -1: the entity has no such attribute
    // What the start-up reset must leave.
    qint64 syncedAfter;
    qint64 fullSizeAfter;
};

// Order matters: writeOldStore returns ids in this order, the checks pair ids[i] with kRecords[i],
// and the phone-sync check names positions 0, 3 and 7. Read across the table, a synced or
// fullSizeImageSynced of 2 is expected back as 0 while 0 and 1 stay, and offlineSynced is expected
// unchanged.
const Pending kRecords[] = {
    {"Patient", 2, 2, -1, 0, -1},      {"Doctor", 2, 0, -1, 0, -1},
    {"Mole", 1, 1, -1, 1, -1},         {"Checkup", 0, 2, -1, 0, -1},
    {"Image", 2, 0, 2, 0, 0},          {"Image", 1, 1, 1, 1, 1},
    {"BodyPartImage", 1, 0, 2, 1, 0},  {"Diagnosis", 2, 2, -1, 0, -1},
    {"JPGImageData", 2, 0, -1, 0, -1},
};

// Writes the records into a new store of the model before the pending indexes.
QList<qint64> writeOldStore(const QString& path) {
    // EXPECT is used rather than ASSERT in this helper because gtest's ASSERT macros can only
    // appear in functions returning void.
    const ManagedObjectModel* old = CutivoModel::modelNamed(CutivoModel::kVersion3);
    EXPECT_NE(old, nullptr);
    PersistentStore store(*old);
    EXPECT_TRUE(store.open(path));
    ManagedObjectContext context(store);
    QList<qint64> ids;
    for (const Pending& record : kRecords) {
        ManagedObject* object = context.insertNewObject(QString::fromLatin1(record.entity));
        object->setValue("synced", record.synced);
        object->setValue("offlineSynced", record.offlineSynced);
        if (record.fullSizeImageSynced >= 0) {
            object->setValue("fullSizeImageSynced", record.fullSizeImageSynced);
        }
        // Ids are taken before the save and later looked up in the upgraded store, so the test
        // relies on them surviving both the save and the migration.
        ids << object->objectId();
    }
    EXPECT_TRUE(context.save());
    return ids;
}

// Returns the detail column (index 3) of each row that SQLite's EXPLAIN QUERY PLAN gives for the
// query, or an empty list if the statement fails to prepare.
QStringList planOf(SqliteDatabase& db, const QString& sql) {
    QStringList steps;
    auto plan = db.prepare("EXPLAIN QUERY PLAN " + sql);
    while (plan && plan->step()) {
        steps << plan->text(3);
    }
    return steps;
}

TEST(PendingReset, AnOlderStoreIsUpgradedAndStillResetWithoutReadingWholeTables) {
    // Runs twice: once with an explicit stepwise migration before opening, and once leaving
    // LocalStore to upgrade the file as it opens. Both runs must end at Model 4 with the same
    // indexes and the same reset.
    for (const bool progressive : {true, false}) {
        SCOPED_TRACE(progressive ? "stepwise migration" : "inferred migration at opening");
        QTemporaryDir dir;
        QTemporaryDir saved;
        const QString path = dir.filePath(LocalStore::kFileName);
        const QList<qint64> ids = writeOldStore(path);
        ASSERT_EQ(StoreMetadata::read(path).metadata.versionName, "Model 3");
        if (progressive) {
            ProgressiveMigrationManager manager(CutivoModel::allModels(), CutivoMappings::all());
            manager.setSavedCopiesFolder(saved.path());
            const auto result = manager.progressivelyMigrateURL(path, CutivoModel::current());
            ASSERT_TRUE(result.ok) << result.message.toStdString();
            // A single saved copy of the file as it was before the upgrade is expected in the
            // saved-copies folder.
            EXPECT_EQ(manager.savedCopies().size(), 1);
        }
        LocalStore local(dir.path(), kKey);
        ASSERT_TRUE(local.open());
        EXPECT_EQ(StoreMetadata::read(path).metadata.versionName, "Model 4");
        ManagedObjectContext& context = *local.context();
        SqliteDatabase& db = context.store().database();

        // Every table of a record that can be pending answers through its partial index.
        for (const auto& entity : context.model().entities()) {
            // Only concrete entities with a synced attribute are checked, each for synced,
            // offlineSynced and, where present, fullSizeImageSynced.
            if (entity.isAbstract() || !entity.hasProperty("synced")) {
                continue;
            }
            const QString table = "\"" + entity.tableName() + "\"";
            QStringList columns{"synced", "offlineSynced"};
            if (entity.hasProperty("fullSizeImageSynced")) {
                columns << "fullSizeImageSynced";
            }
            for (const QString& column : columns) {
                const QStringList plan = planOf(
                    db, QStringLiteral("SELECT id FROM %1 WHERE \"%2\" = 2").arg(table, column));
                // Expects exactly one plan row that starts with SEARCH and names the matching
                // partial index; for column synced, that is an index name containing _synced_is_2.
                // A SCAN would mean the whole table is read.
                ASSERT_EQ(plan.size(), 1) << plan.join("; ").toStdString();
                EXPECT_TRUE(plan.first().startsWith("SEARCH") &&
                            plan.first().contains(QStringLiteral("_%1_is_2").arg(column)))
                    << entity.name().toStdString() << ": " << plan.first().toStdString();
            }
        }

        // Uploaded attachments, deleted at every start-up, are found the same way.
        const QStringList attachments =
            planOf(db, "SELECT id FROM \"Z_DiagnosisAttachment\" WHERE synced = 1");
        ASSERT_EQ(attachments.size(), 1);
        EXPECT_TRUE(attachments.first().contains("_synced_is_1"))
            << attachments.first().toStdString();

        // Examples from kRecords: the first Image goes from synced 2 and fullSizeImageSynced 2 to
        // 0 and 0, the second keeps 1 and 1, and BodyPartImage keeps synced 1 but has
        // fullSizeImageSynced 2 cleared to 0.
        CoreDataUtil::resetEntityPendingStatus(context);
        for (int i = 0; i < ids.size(); ++i) {
            const Pending& record = kRecords[i];
            SCOPED_TRACE(std::string(record.entity) + " #" + std::to_string(i));
            ManagedObject* object = context.existingObject(ids[i]);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->integerValue("synced"), record.syncedAfter);
            EXPECT_EQ(object->integerValue("offlineSynced"), record.offlineSynced);
            if (record.fullSizeImageSynced >= 0) {
                EXPECT_EQ(object->integerValue("fullSizeImageSynced"), record.fullSizeAfter);
            }
        }
        // The phone-sync marks are found the same way (their reset lives with the link).
        QList<qint64> phonePending;
        for (ManagedObject* object : context.fetch({"SyncEntity", "offlineSynced = 2", {}})) {
            phonePending << object->objectId();
        }
        // Only Patient (index 0), Checkup (3) and Diagnosis (7) were written with offlineSynced 2,
        // and the expected list follows that insertion order. The reset above must not have
        // touched these marks.
        EXPECT_EQ(phonePending, (QList<qint64>{ids[0], ids[3], ids[7]}));
        // Neither the reset nor the fetch leaves unsaved edits in the context.
        EXPECT_FALSE(context.hasChanges());
    }
}

} // namespace
} // namespace cutivo
