/*
 * Migrates a SQLite store one model version at a time until it matches the final model. Each round
 * finds the next model that a mapping reaches from the store's version and builds that model's
 * schema in a sibling file. It copies rows across through an attached database, then swaps the new
 * file in and keeps the old one in a temporary folder. The loop in progressivelyMigrateURL reads
 * the metadata again after every step, so it depends on exchangeFiles having replaced the store.
 * firstStep_ and savedCopies_ are reset at the start of each run.
 */
#include "model/migration/ProgressiveMigrationManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "log/Log.h"
#include "model/store/SqliteDatabase.h"
#include "model/store/StoreSchema.h"

namespace cutivo {
namespace {

// The SQLite write-ahead log and shared-memory files that sit beside a store in WAL mode.
const char* const kSidecars[] = {"-wal", "-shm"};

// Every failure carries the same kErrorCode; only the message differs.
ProgressiveMigrationManager::Result failure(const QString& message) {
    return {false, ProgressiveMigrationManager::kErrorCode, message};
}

// Folds a WAL store into its main file, so the file alone holds every committed row.
bool checkpoint(const QString& path, QString* error) {
    SqliteDatabase db;
    // Truncating the checkpoint and then switching to DELETE journaling leaves every committed row
    // in the main file that migrateStore attaches.
    if (!db.open(path, false) || !db.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) ||
        !db.execute(QStringLiteral("PRAGMA journal_mode=DELETE"))) {
        *error = db.lastError();
        return false;
    }
    return true;
}

bool removeWithSidecars(const QString& path) {
    // Only the main file's removal is reported; the results of the sidecar removals are ignored.
    bool removed = QFile::remove(path);
    for (const char* sidecar : kSidecars) {
        QFile::remove(path + QLatin1String(sidecar));
    }
    return removed;
}

} // namespace

ProgressiveMigrationManager::ProgressiveMigrationManager(QList<const ManagedObjectModel*> models,
                                                         QList<MappingModel> mappings)
    : models_(std::move(models))
    , mappings_(std::move(mappings))
    , savedCopiesFolder_(QDir::tempPath()) {}

QString ProgressiveMigrationManager::modelName(const ManagedObjectModel& model) const {
    for (const ManagedObjectModel* known : models_) {
        // Matching is by version hash, so of two models with equal hashes the first listed is
        // used.
        if (known->versionHash() == model.versionHash()) {
            return known->versionName();
        }
    }
    return {};
}

const ManagedObjectModel* ProgressiveMigrationManager::sourceModel(const StoreMetadata& metadata) const {
    for (const ManagedObjectModel* known : models_) {
        if (known->versionHash() == metadata.versionHash) {
            return known;
        }
    }
    // null when the store's hash matches no known model; step then finds no mapping and fails.
    return nullptr;
}

QString ProgressiveMigrationManager::destinationPath(const QString& storePath,
                                                     const QString& versionName) {
    const QFileInfo info(storePath);
    // e.g. /data/Store.sqlite with version name V2 gives /data/Store_V2.sqlite; completeBaseName
    // keeps inner dots, so a.b.sqlite gives a.b_V2.sqlite.
    return info.dir().filePath(info.completeBaseName() + QLatin1Char('_') + versionName +
                               QLatin1Char('.') + info.suffix());
}

ProgressiveMigrationManager::Result
ProgressiveMigrationManager::progressivelyMigrateURL(const QString& storePath,
                                                     const ManagedObjectModel& finalModel) {
    // Reset for each run, so the first step clears a leftover target file and savedCopies_ lists
    // only this run's copies.
    firstStep_ = true;
    savedCopies_.clear();
    // Each step moves the store one version on; the number of known versions bounds the run.
    for (int guard = 0; guard <= models_.size(); ++guard) {
        const StoreMetadataRead read = StoreMetadata::read(storePath);
        if (read.status != StoreMetadata::Status::Read) {
            return failure(read.error.isEmpty() ? QStringLiteral("No store file") : read.error);
        }
        // Reaching the final hash is the only success path, and it covers a store that is already
        // current.
        if (read.metadata.versionHash == finalModel.versionHash()) {
            return {true, 0, {}};
        }
        const Result result = step(storePath, finalModel);
        if (!result.ok) {
            return result;
        }
    }
    // Reached when every round migrated but the final hash never matched.
    return failure(QStringLiteral("Migration did not reach the final model"));
}

ProgressiveMigrationManager::Result
ProgressiveMigrationManager::step(const QString& storePath, const ManagedObjectModel& finalModel) {
    // finalModel plays no part in choosing the destination; the first model reachable by a mapping
    // from the source is taken.
    Q_UNUSED(finalModel);
    const StoreMetadataRead read = StoreMetadata::read(storePath);
    const ManagedObjectModel* source = sourceModel(read.metadata);
    if (models_.isEmpty()) {
        LOG_ERROR("Migration: destination error No models found!");
        return failure(QStringLiteral("No models found!"));
    }
    const ManagedObjectModel* destination = nullptr;
    QList<MappingModel> stepMappings;
    // Candidates are tried in models_ order, and the first one with any mapping from the source
    // wins. All mappings for that pair are kept.
    for (const ManagedObjectModel* candidate : models_) {
        for (const MappingModel& mapping : mappings_) {
            if (source != nullptr && mapping.sourceVersion == source->versionName() &&
                mapping.destinationVersion == candidate->versionName()) {
                stepMappings.append(mapping);
            }
        }
        if (!stepMappings.isEmpty()) {
            destination = candidate;
            break;
        }
    }
    if (destination == nullptr) {
        LOG_ERROR("Migration: destination error No mapping model found in bundle!");
        return failure(QStringLiteral("No mapping model found in bundle"));
    }
    const QString target = destinationPath(storePath, destination->versionName());
    // Only the first step logs whether a leftover target existed; later steps remove it quietly
    // before each mapping.
    if (firstStep_) {
        const bool hadOld = removeWithSidecars(target);
        LOG_INFO("Migration: Had old DB: {}", hadOld ? 1 : 0);
        firstStep_ = false;
    }
    // source is non-null here, since a destination was found only through it. A non-empty delegate
    // list replaces the bundled mappings but not the destination.
    if (delegate_.mappingModels) {
        const QList<MappingModel> supplied = delegate_.mappingModels(*source);
        if (!supplied.isEmpty()) {
            stepMappings = supplied;
        }
    }
    QString error;
    // If the checkpoint fails, every mapping is skipped and its error is reported.
    bool migrated = checkpoint(storePath, &error);
    for (const MappingModel& mapping : stepMappings) {
        if (!migrated) {
            break;
        }
        // Each mapping starts from an empty target, so with several mappings only the last one's
        // result survives.
        removeWithSidecars(target);
        migrated = migrateStore(storePath, target, *source, *destination, mapping, &error);
    }
    if (!migrated) {
        LOG_ERROR("Migration: No mapping model was found so it's probably a lightweight migration");
        // The partial target is removed; the original store has not been touched.
        removeWithSidecars(target);
        return failure(error);
    }
    if (!exchangeFiles(storePath, target, &error)) {
        return failure(error);
    }
    return {true, 0, {}};
}

bool ProgressiveMigrationManager::migrateStore(const QString& source, const QString& destination,
                                               const ManagedObjectModel& from,
                                               const ManagedObjectModel& to,
                                               const MappingModel& mapping, QString* error) {
    SqliteDatabase db;
    // The schema is created in its own transaction before any rows are copied. An error already
    // set by createOrExtend is kept.
    if (!db.open(destination, true) || !db.begin() ||
        !StoreSchema::createOrExtend(db, to, error) || !db.commit()) {
        if (error->isEmpty()) {
            *error = db.lastError();
        }
        return false;
    }
    // Shared exit for later failures: it records the database error and rolls back any open copy
    // transaction.
    auto fail = [&db, error]() {
        *error = db.lastError();
        if (db.inTransaction()) {
            db.rollback();
        }
        return false;
    };
    // The source store is attached as src, so one connection reads it and writes to main.
    if (!db.execute(QStringLiteral("ATTACH DATABASE ? AS src"), {source}) || !db.begin()) {
        return fail();
    }
    QStringList copied;
    for (const auto& entity : to.entities()) {
        // Only entities that are concrete in both models are copied; entities new to the
        // destination start empty.
        if (!entity.isAbstract() && from.entity(entity.name()) != nullptr &&
            !from.entity(entity.name())->isAbstract()) {
            copied << entity.name();
        }
    }
    QStringList placeholders(copied.size(), QStringLiteral("?"));
    QVariantList names;
    for (const auto& name : copied) {
        names << name;
    }
    // The object rows, with their id and entity name, are copied first, limited to the copied
    // entities.
    if (!db.execute(QStringLiteral("INSERT INTO main.%1 (id, entity) SELECT id, entity FROM src.%1 "
                                   "WHERE entity IN (%2)")
                        .arg(StoreSchema::quoted(StoreSchema::kObjectsTable),
                             placeholders.join(QStringLiteral(", "))),
                    names)) {
        return fail();
    }
    int done = 0;
    for (const QString& name : copied) {
        const EntityDescription& target = *to.entity(name);
        const QString table = StoreSchema::quoted(target.tableName());
        QStringList available;
        {
            // Lists the source table's columns. A failed prepare or bind leaves the list empty, so
            // every unmapped column then takes its default.
            auto info = db.prepare(QStringLiteral("SELECT name FROM src.pragma_table_info(?)"));
            if (info && info->bind(1, target.tableName())) {
                while (info->step()) {
                    available << info->text(0);
                }
            }
        }
        QStringList columns{QStringLiteral("id")};
        QStringList expressions{QStringLiteral("id")};
        QVariantList binds;
        const auto overrides = mapping.expressions.value(name);
        for (const QString& column : StoreSchema::columnsOf(to, target)) {
            columns << StoreSchema::quoted(column);
            // Per column, a mapping expression comes first, then the same-named source column,
            // then the attribute's default bound as a parameter (null without an attribute); e.g.
            // workPhone in the first mapping reads phoneNumber.
            if (overrides.contains(column)) {
                expressions << overrides.value(column);
            } else if (available.contains(column)) {
                expressions << StoreSchema::quoted(column);
            } else {
                const AttributeDescription* attribute = target.attribute(column);
                expressions << QStringLiteral("?");
                binds << (attribute != nullptr ? attribute->defaultValue : QVariant());
            }
        }
        // Expressions go unquoted into the SELECT, so they are SQL evaluated over each source row.
        if (!db.execute(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM src.%1")
                            .arg(table, columns.join(QStringLiteral(", ")),
                                 expressions.join(QStringLiteral(", "))),
                        binds)) {
            return fail();
        }
        // Progress is the share of entities done, e.g. 3 of 4 gives 0.75; it restarts from zero
        // for each mapping and each step.
        const double progress = static_cast<double>(++done) / copied.size();
        LOG_DEBUG("progress: {:f}", progress);
        if (delegate_.progress) {
            delegate_.progress(progress);
        }
    }
    // All copies commit as one transaction, and src is detached after that.
    if (!db.commit() || !db.execute(QStringLiteral("DETACH DATABASE src"))) {
        return fail();
    }
    return true;
}

bool ProgressiveMigrationManager::exchangeFiles(const QString& storePath,
                                                const QString& destination, QString* error) {
    QString saved;
    {
        QTemporaryFile placeholder(QDir(savedCopiesFolder_).filePath(
            QFileInfo(storePath).completeBaseName() + QStringLiteral("-XXXXXX.sqlite")));
        // The temporary file only reserves a unique name. Auto-remove is off so the name outlives
        // this scope, and the empty file is deleted before the rename.
        placeholder.setAutoRemove(false);
        if (!placeholder.open()) {
            *error = QStringLiteral("Cannot create a file in %1").arg(savedCopiesFolder_);
            return false;
        }
        saved = placeholder.fileName();
    }
    QFile::remove(saved);
    // Rename can fail across file systems; the store is then copied and the original removed.
    if (!QFile::rename(storePath, saved) && !(QFile::copy(storePath, saved) && QFile::remove(storePath))) {
        *error = QStringLiteral("Cannot move the store aside");
        return false;
    }
    // The saved copy is limited to owner read and write.
    QFile::setPermissions(saved, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Without this, stale -wal and -shm files of the old store would sit beside the migrated file.
    for (const char* sidecar : kSidecars) {
        QFile::remove(storePath + QLatin1String(sidecar));
    }
    if (!QFile::rename(destination, storePath)) {
        // The saved store is moved back, so the store path still holds the old data.
        QFile::rename(saved, storePath);
        *error = QStringLiteral("Cannot move the migrated store into place");
        return false;
    }
    // Only copies from successful exchanges are recorded.
    savedCopies_ << saved;
    return true;
}

} // namespace cutivo
