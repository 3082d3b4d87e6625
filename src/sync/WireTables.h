#pragma once

#include <QHash>

#include "sync/WireMapping.h"

namespace cutivo {

// The declared wire tables, built once.
class WireTables {
public:
    static const QHash<QString, EntityWireMapping>& all();
};

} // namespace cutivo
