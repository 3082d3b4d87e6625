#pragma once

namespace cutivo {

class AppDelegateMac;
class SyncSession;
struct UiServices;

// Fills the screens' hooks from the sync layer and the device link: the initial download, the
// one-patient download, the pairing code and the link's state.
class UiWiring {
public:
    static void install(UiServices& services, AppDelegateMac& app, SyncSession& session);

private:
    static void installDownloads(UiServices& services, AppDelegateMac& app, SyncSession& session);
    static void installLink(UiServices& services);
};

} // namespace cutivo
