/*
 * Decides at start-up whether the store needs migrating, and migrates it. The store's metadata is
 * compared with the current model's version hash. Only a readable store with another hash is
 * handed to the progressive manager.
 */
#include "model/migration/MigrationCheck.h"

#include "log/Log.h"
#include "model/CutivoModel.h"
#include "model/migration/CutivoMappings.h"
#include "model/migration/ProgressiveMigrationManager.h"
#include "model/store/StoreMetadata.h"

namespace cutivo {

bool MigrationCheck::needsMigration(const QString& storePath) {
    const StoreMetadataRead read = StoreMetadata::read(storePath);
    // A missing or unreadable store gives false here; run reports those cases.
    return read.status == StoreMetadata::Status::Read &&
           read.metadata.versionHash != CutivoModel::current().versionHash();
}

MigrationCheck::Outcome MigrationCheck::run(const QString& storePath) {
    const ManagedObjectModel& current = CutivoModel::current();
    const StoreMetadataRead read = StoreMetadata::read(storePath);
    ProgressiveMigrationManager manager(CutivoModel::allModels(), CutivoMappings::all());
    const ManagedObjectModel* source = manager.sourceModel(read.metadata);
    LOG_INFO("Migration: Begin migration");
    // The old model's name is logged before any outcome is decided, even for a missing store.
    LOG_INFO("Migration: Model Old - {}",
             source != nullptr ? manager.modelName(*source).toStdString() : std::string("(null)"));
    const bool compatible = read.status == StoreMetadata::Status::Read &&
                            read.metadata.versionHash == current.versionHash();
    LOG_INFO("Migration: Model compatible - {}", compatible ? 1 : 0);
    if (read.status == StoreMetadata::Status::NoFile) {
        return Outcome::NoStore;
    }
    // A readable, current store is Compatible, and any other status that is not a missing file is
    // Failed.
    if (read.status != StoreMetadata::Status::Read || compatible) {
        return read.status == StoreMetadata::Status::Read ? Outcome::Compatible : Outcome::Failed;
    }
    const auto result = manager.progressivelyMigrateURL(storePath, current);
    if (!result.ok) {
        LOG_ERROR("Migration failed ({} {}): {}", ProgressiveMigrationManager::kErrorDomain,
                  result.code, result.message.toStdString());
        return Outcome::Failed;
    }
    return Outcome::Migrated;
}

} // namespace cutivo
