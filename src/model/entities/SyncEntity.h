#pragma once

#include <QDateTime>
#include <QImage>

#include "model/entities/EntityAccessors.h"
#include "model/store/ManagedObject.h"

namespace cutivo {

class Permission;
class User;

// Sync bookkeeping shared by every synchronised record.
class SyncEntity : public ManagedObject {
public:
    static constexpr const char* kEntityName = "SyncEntity";

    enum SyncState { NotDecided = -1, Due = 0, Synced = 1, InFlight = 2 };

    CUTIVO_ATTR_INT(ssid, setSsid, -1)
    CUTIVO_ATTR_TEXT(uuid, setUuid)
    CUTIVO_ATTR_INT(synced, setSynced, 0)
    CUTIVO_ATTR_INT(offlineSynced, setOfflineSynced, 0)
    CUTIVO_ATTR_BOOL(objectDeleted, setObjectDeleted)
    CUTIVO_ATTR_DATE(lastModified, setLastModified)

    QString uuidOrDefault() const { return uuid(); }
    // A new random identifier: 36 upper-case characters in 8-4-4-4-12 groups.
    static QString newUuid();
    // synced := 0, offlineSynced := 0, lastModified := now.
    void markFresh();

    QList<Permission*> syncEntityPerms() const;
    // Updates the current doctor's grant on this record, or creates one for the stored user with
    // the owner's platform id (the owner itself when none is stored).
    Permission* addOrUpdatePermissionWithUserOwner(User* owner, int permissionType,
                                                   User* currentDoctor);
};

} // namespace cutivo
