/*
 * Defines a permission's to-one accessors to the granted user and the record it covers.
 */
#include "model/entities/Permission.h"

#include "model/entities/SyncEntity.h"
#include "model/entities/User.h"

namespace cutivo {

CUTIVO_TO_ONE_IMPL(Permission, User, permUser, setPermUser)
CUTIVO_TO_ONE_IMPL(Permission, SyncEntity, permSyncEntity, setPermSyncEntity)

} // namespace cutivo
