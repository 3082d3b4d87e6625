#pragma once

#include "sync/HandleServerRequest.h"

namespace cutivo {

// The desktop's handler: login success sets up the session, user fetches become the current
// doctor, image downloads land in their records.
class HandleServerRequestMac : public HandleServerRequest {
public:
    void authenticatingWithEmailHandleSuccess(const PlatformAnswer& answer, const QString& email,
                                              const QString& password,
                                              const Completion& completion) override;
    void handleUserFetchResult(const PlatformAnswer& answer, const Completion& completion) override;

    // Finds the account's own record in the store, or fetches it from the platform.
    static void currentUserWithRole(int role, const Completion& completion);
};

} // namespace cutivo
