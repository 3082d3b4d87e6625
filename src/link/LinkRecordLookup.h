#pragma once

#include <QString>
#include <QVariant>

namespace cutivo {

class ManagedObject;
class ManagedObjectContext;
class User;

// Finds records named by the peer: by "ssid" when it is not -1, else by "uuid".
class LinkRecordLookup {
public:
    // None when the entity is unknown or neither identifier names a record.
    static ManagedObject* find(ManagedObjectContext& context, const QString& entity,
                               const QVariant& ssid, const QVariant& uuid);
    // The patient when `doctor` holds a grant on it other than "no access".
    static bool isGrantedTo(ManagedObjectContext& context, const ManagedObject& patient,
                            const User* doctor);
    // Whether `doctor` owns or shares the patient (a grant of type own or shared).
    static bool holdsOwnOrSharedGrant(ManagedObjectContext& context, const ManagedObject& patient,
                                      const User* doctor);
    // Subquery of the records `doctor` holds a grant on (any type); bind the doctor's id.
    static QString grantedIds();
};

} // namespace cutivo
