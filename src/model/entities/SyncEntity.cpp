/*
 * Implements the sync bookkeeping of synchronised records: new identifiers, reset sync flags, and
 * finding or creating the permission that links a user to this record.
 */
#include "model/entities/SyncEntity.h"

#include <QUuid>

#include "model/entities/Permission.h"
#include "model/entities/User.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {

QString SyncEntity::newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void SyncEntity::markFresh() {
    setSynced(Due);
    setOfflineSynced(0);
    setLastModified(QDateTime::currentDateTimeUtc());
}

QList<Permission*> SyncEntity::syncEntityPerms() const {
    return castObjects<Permission>(objects(QStringLiteral("syncEntityPerms")));
}

Permission* SyncEntity::addOrUpdatePermissionWithUserOwner(User* owner, int permissionType,
                                                           User* currentDoctor) {
    for (Permission* grant : syncEntityPerms()) {
        // A grant matches only when it is the current doctor's and was made for this record's
        // entity name. A match is updated in place, and owner is ignored.
        if (grant->permUser() == currentDoctor && grant->syncEntityType() == entityName()) {
            grant->setPermissionType(permissionType);
            return grant;
        }
    }
    User* holder = owner;
    // An owner with a platform id is swapped for the first stored user with that ssid. With ssid
    // -1 or no stored user, the owner is kept as given.
    if (owner != nullptr && owner->ssid() != -1) {
        FetchRequest request{QStringLiteral("User"), QStringLiteral("ssid = ?"), {owner->ssid()}};
        request.limit = 1;
        const auto stored = context()->fetch(request);
        if (!stored.isEmpty()) {
            holder = static_cast<User*>(stored.first());
        }
    }
    auto* grant = context()->insert<Permission>();
    grant->setPermissionType(permissionType);
    grant->setSyncEntityType(entityName());
    grant->setPermUser(holder);
    grant->setPermSyncEntity(this);
    return grant;
}

} // namespace cutivo
