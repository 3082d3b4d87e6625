#pragma once

#include <memory>

namespace cutivo {

class AppDelegateMac;
class HandleServerRequestMac;
class SyncSession;

// Connects the application object to the platform client, sync and the device link: it fills
// the application's service hooks and gives the lower layers the signed-in state.
class AppWiring {
public:
    explicit AppWiring(AppDelegateMac& app);
    ~AppWiring();

    // The signed-in state the sync layer works with.
    SyncSession& session() { return *session_; }

private:
    void installPlatform();
    void installLink();

    AppDelegateMac& app_;
    std::unique_ptr<SyncSession> session_;
    std::unique_ptr<HandleServerRequestMac> handler_;
    bool fetchingAccount_ = false;
};

} // namespace cutivo
