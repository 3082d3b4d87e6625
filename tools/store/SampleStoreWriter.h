#pragma once

#include <QString>

#include "model/store/ManagedObjectModel.h"

namespace cutivo {

// Writes a small store of any model version: a doctor, two patients, moles, checkups, a
// photograph and a diagnosis. Older versions' files made this way prove the migration path.
class SampleStoreWriter {
public:
    static bool write(const ManagedObjectModel& model, const QString& storePath,
                      const QString& password, QString* error);
};

} // namespace cutivo
