/*
 * Defines Connection's two user links, a factory that inserts a connection between two users with
 * a status, and a status update that also stamps a modification time.
 */
#include "model/entities/Connection.h"

#include "model/entities/User.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {

CUTIVO_TO_ONE_IMPL(Connection, User, fromUser, setFromUser)
CUTIVO_TO_ONE_IMPL(Connection, User, toUser, setToUser)

Connection* Connection::connectionForUser(User* from, User* to, qint64 status,
                                          ManagedObjectContext& context) {
    auto* connection = context.insert<Connection>();
    connection->setFromUser(from);
    connection->setToUser(to);
    connection->setStatus(status);
    return connection;
}

// lastModified takes the caller's time rather than the current time, so the caller decides which
// timestamp the change carries.
void Connection::updateStatus(qint64 status, const QDateTime& time) {
    setStatus(status);
    setLastModified(time);
}

} // namespace cutivo
