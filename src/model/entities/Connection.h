/*
 * Declares Connection, a SyncEntity that links a from-user to a to-user with an integer status
 * that falls back to 0.
 */
#pragma once

#include "model/entities/SyncEntity.h"

namespace cutivo {

class ManagedObjectContext;

// A network link between two users.
class Connection : public SyncEntity {
public:
    static constexpr const char* kEntityName = "Connection";

    CUTIVO_ATTR_INT(status, setStatus, 0)
    CUTIVO_TO_ONE(User, fromUser, setFromUser)
    CUTIVO_TO_ONE(User, toUser, setToUser)

    static Connection* connectionForUser(User* from, User* to, qint64 status,
                                         ManagedObjectContext& context);
    void updateStatus(qint64 status, const QDateTime& time);
};

} // namespace cutivo
