/*
 * Fills the application object's service hooks with lambdas that reach the platform client, pull
 * and upload sync, and the device link, and hands the sync and link layers the signed-in state.
 * The constructor installs the platform hooks and then the link hooks. The server request handler
 * is only created later, when the application calls installServerRequestHandler. An AppSyncSession
 * adapter forwards context, doctor and patient queries to the application object, and its pointer
 * is registered with ServerRequest alongside the handler's. The destructor clears both
 * registrations.
 */
#include "app/AppWiring.h"

#include "app/AppDelegateMac.h"
#include "app/AppSettings.h"
#include "core/DataStorage.h"
#include "link/LinkSession.h"
#include "link/MacAppSync.h"
#include "link/ServerSocketUtil.h"
#include "log/Log.h"
#include "model/entities/Doctor.h"
#include "sync/ChangeTracker.h"
#include "sync/HandleServerRequestMac.h"
#include "sync/PlatformClient.h"
#include "sync/PullSync.h"
#include "sync/ServerRequest.h"
#include "sync/SyncSession.h"
#include "sync/UploadPass.h"

namespace cutivo {
namespace {

// The application object seen from the sync layer.
class AppSyncSession : public SyncSession {
public:
    explicit AppSyncSession(AppDelegateMac& app) : app_(app) {}
    ManagedObjectContext* context() override { return app_.managedObjectContext(); }
    Doctor* currentDoctor() override { return app_.currentDoctor(false); }
    void setCurrentDoctor(Doctor* doctor) override { app_.setCurrentDoctor(doctor); }
    Patient* currentPatient() override { return app_.currentPatient(); }

private:
    AppDelegateMac& app_;
};

// Builds the link's view of the session. When loggedIn is false or there is no current doctor, it
// is marked signed out with ssid -1 and an empty email. So stopLink always hands the link a
// signed-out session, even while a doctor is still current.
LinkSession linkSessionFor(AppDelegateMac& app, bool loggedIn) {
    Doctor* doctor = loggedIn ? app.currentDoctor(false) : nullptr;
    return {app.managedObjectContext(), doctor != nullptr, doctor != nullptr ? doctor->ssid() : -1,
            doctor != nullptr ? doctor->email() : QString()};
}

} // namespace

AppWiring::AppWiring(AppDelegateMac& app)
    : app_(app)
    , session_(std::make_unique<AppSyncSession>(app)) {
    installPlatform();
    installLink();
}

AppWiring::~AppWiring() {
    // ServerRequest was given raw pointers into handler_ and session_, so both are cleared before
    // those members are destroyed.
    ServerRequest::setServerRequestHandler(nullptr);
    ServerRequest::setSession(nullptr);
}

void AppWiring::installPlatform() {
    AppServices& services = app_.services();
    services.installServerRequestHandler = [this] {
        handler_ = std::make_unique<HandleServerRequestMac>();
        PlatformClient::shared().setBaseUrl(AppSettings::baseUrl());
        // An empty CA file setting adds no certificates and keeps the client's default trust.
        if (const QString caFile = AppSettings::platformCaFile(); !caFile.isEmpty()) {
            PlatformClient::shared().addCaCertificatesFromFile(caFile);
        }
        // The base URL and certificates are applied before the session and handler are registered,
        // so the client is configured before any request can go through the handler.
        ServerRequest::setSession(session_.get());
        ServerRequest::setServerRequestHandler(handler_.get());
    };
    services.handleDataModelChange = [](const ObjectsChange& change) {
        ChangeTracker::handleDataModelChange(change);
    };
    services.syncEntities = [] { UploadPass::shared().syncEntities(); };
    services.isLoggedIn = [] { return ServerRequest::isLoggedIn(); };
    services.authenticate = [](const QString& email, const QString& password,
                               AppServices::Completion completion) {
        ServerRequest::authenticateUsingEmail(email, password, false, std::move(completion));
    };
    services.logout = [](AppServices::Completion completion) {
        ServerRequest::logoutWithCompletion(std::move(completion));
    };
    services.refreshPatientList = [](AppServices::Completion completion) {
        PullSync::getFromServerUsersWithRole(PullSync::kPatientRole, std::move(completion));
    };
    // The email argument is ignored. fetchingAccount_ allows one account fetch in flight at a
    // time, and calls made while signed out do nothing. The flag is cleared in the completion
    // whatever the outcome, so a failed fetch does not block the next one.
    services.fetchCurrentUser = [this](const QString&) {
        if (fetchingAccount_ || !ServerRequest::isLoggedIn()) {
            return;
        }
        fetchingAccount_ = true;
        HandleServerRequestMac::currentUserWithRole(ServerRequest::kRole, [this](bool, const QVariant&) {
            fetchingAccount_ = false;
        });
    };
}

void AppWiring::installLink() {
    AppServices& services = app_.services();
    ServerSocketUtil::setPreferences(&DataStorage::shared());
    services.resetPhoneSyncPendingStatus = [this] {
        if (ManagedObjectContext* context = app_.managedObjectContext()) {
            MacAppSync::resetEntityPendingStatus(*context);
        }
    };
    services.startLink = [this] {
        // The signed-in session is set before reset so the restarted link server sees the current
        // doctor.
        ServerSocketUtil::setSession(linkSessionFor(app_, true));
        ServerSocketUtil::reset();
    };
    services.stopLink = [this] {
        // A link server that was never created is left alone; the session is made signed out in
        // either case.
        if (ServerSocketUtil* server = ServerSocketUtil::existingInstance()) {
            server->stopServerSocketUtil();
        }
        ServerSocketUtil::setSession(linkSessionFor(app_, false));
    };
    // Hooks the link's entity sync to run after an upload pass.
    UploadPass::shared().setAfterPass([] { MacAppSync::syncEntities(); });
}

} // namespace cutivo
