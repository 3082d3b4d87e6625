#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "model/store/FetchRequest.h"

namespace cutivo {

class ManagedObject;
class ManagedObjectContext;
class User;

// Identity lookups used by sync and the device link, and the save helper.
class CoreDataUtil {
public:
    // Saves the working context; logs on failure.
    static bool saveContext(ManagedObjectContext& context);

    // With a non-empty uuid: records whose ssid is not -1 and equals `ssid`, or whose uuid
    // equals `uuid`; otherwise records whose ssid equals `ssid`. Store order.
    static QList<ManagedObject*> managedObjectsWithType(ManagedObjectContext& context,
                                                        const QString& entity, qint64 ssid,
                                                        const QString& uuid = {});
    static bool managedObjectExistWithType(ManagedObjectContext& context, const QString& entity,
                                           qint64 ssid, const QString& uuid = {});
    static QList<ManagedObject*> managedObjectsWithType(ManagedObjectContext& context,
                                                        const QString& entity,
                                                        const QSet<qint64>& ssids);
    // ssid -> store identity.
    static QHash<qint64, qint64> managedObjectIdsWithType(ManagedObjectContext& context,
                                                          const QString& entity,
                                                          const QSet<qint64>& ssids);
    static QList<ManagedObject*> managedObjectsWithType(ManagedObjectContext& context,
                                                        const QString& entity,
                                                        const QString& where,
                                                        const QVariantList& binds);

    // Launch housekeeping: uploads left in flight by the last run become due again.
    static void resetEntityPendingStatus(ManagedObjectContext& context);
    // Uploaded diagnosis attachments are not kept locally.
    static void cleanDiagnosisAttachmentEntities(ManagedObjectContext& context);

    // The user not marked deleted whose e-mail or username equals the login name.
    static User* userWithLoginName(ManagedObjectContext& context, const QString& loginName);
};

} // namespace cutivo
