#pragma once

#include "model/entities/EntityAccessors.h"
#include "model/store/ManagedObject.h"

namespace cutivo {

class SyncEntity;
class User;

// An access grant of a user on a record.
class Permission : public ManagedObject {
public:
    static constexpr const char* kEntityName = "Permission";
    enum Type { NoAccess = -1, Own = 0, Shared = 1, Any = 2 };

    CUTIVO_ATTR_INT(permissionType, setPermissionType, 0)
    CUTIVO_ATTR_TEXT(syncEntityType, setSyncEntityType)
    CUTIVO_TO_ONE(User, permUser, setPermUser)
    CUTIVO_TO_ONE(SyncEntity, permSyncEntity, setPermSyncEntity)
};

} // namespace cutivo
