#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "model/migration/MappingModel.h"
#include "model/store/ManagedObjectModel.h"
#include "model/store/StoreMetadata.h"

namespace cutivo {

// Brings a store file up to a final model one declared step at a time.
class ProgressiveMigrationManager {
public:
    static constexpr const char* kErrorDomain = "com.cutivo.migration";
    static constexpr int kErrorCode = 8001;

    struct Result {
        bool ok = false;
        int code = 0;
        QString message;
    };

    // Optional hooks of the caller (the start-up screen supplies none).
    struct Delegate {
        std::function<QList<MappingModel>(const ManagedObjectModel& source)> mappingModels;
        std::function<void(double)> progress;
    };

    ProgressiveMigrationManager(QList<const ManagedObjectModel*> models,
                                QList<MappingModel> mappings);

    void setDelegate(Delegate delegate) { delegate_ = std::move(delegate); }
    // Where the replaced store file of each step is kept (the temporary folder by default).
    void setSavedCopiesFolder(const QString& folder) { savedCopiesFolder_ = folder; }

    Result progressivelyMigrateURL(const QString& storePath, const ManagedObjectModel& finalModel);

    // The version name of a model, or empty when no known model equals it.
    QString modelName(const ManagedObjectModel& model) const;
    // The known model that wrote a store with this metadata.
    const ManagedObjectModel* sourceModel(const StoreMetadata& metadata) const;
    const QList<const ManagedObjectModel*>& allModelPaths() const { return models_; }
    // Files written by the last run: the destination files and the saved copies.
    const QStringList& savedCopies() const { return savedCopies_; }

    static QString destinationPath(const QString& storePath, const QString& versionName);

private:
    Result step(const QString& storePath, const ManagedObjectModel& finalModel);
    bool migrateStore(const QString& source, const QString& destination,
                      const ManagedObjectModel& from, const ManagedObjectModel& to,
                      const MappingModel& mapping, QString* error);
    bool exchangeFiles(const QString& storePath, const QString& destination, QString* error);

    QList<const ManagedObjectModel*> models_;
    QList<MappingModel> mappings_;
    Delegate delegate_;
    QString savedCopiesFolder_;
    QStringList savedCopies_;
    bool firstStep_ = true;
};

} // namespace cutivo
