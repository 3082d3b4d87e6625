#pragma once

#include <QList>

#include "model/migration/MappingModel.h"

namespace cutivo {

// The mapping models shipped with the application, one per released step.
class CutivoMappings {
public:
    static const QList<MappingModel>& all();
};

} // namespace cutivo
