#pragma once

#include <QList>
#include <memory>

#include "model/store/ManagedObjectModel.h"

namespace cutivo {

class ManagedObjectContext;

// The application's entity model, every released version of it, and the classes of its entities.
class CutivoModel {
public:
    static constexpr const char* kVersion1 = "Model";
    static constexpr const char* kVersion2 = "Model 2";
    static constexpr const char* kVersion3 = "Model 3";
    static constexpr const char* kVersion4 = "Model 4";

    // The current version (shared, built once).
    static const ManagedObjectModel& current();
    // Every version the application knows, oldest first (the current one last).
    static const QList<const ManagedObjectModel*>& allModels();
    static const ManagedObjectModel* modelNamed(const QString& versionName);

    // Makes the context create entity classes (Patient, Mole, ...) for their records.
    static void registerClasses(ManagedObjectContext& context);

private:
    static std::unique_ptr<ManagedObjectModel> build(int version);
};

} // namespace cutivo
