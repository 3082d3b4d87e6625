/*
 * Looks up the logged-in doctor's User record by platform id in the session's context, skipping
 * deleted users.
 */
#include "link/LinkSession.h"

#include "model/entities/User.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {

User* LinkSession::doctor() const {
    // Without a context or a logged-in doctor no query runs.
    if (!isActive()) {
        return nullptr;
    }
    FetchRequest request{
        QStringLiteral("User"), QStringLiteral("ssid = ? AND objectDeleted = 0"), {doctorSsid}};
    request.limit = 1;
    const auto found = context->fetch(request);
    return found.isEmpty() ? nullptr : static_cast<User*>(found.first());
}

} // namespace cutivo
