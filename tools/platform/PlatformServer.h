#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QJsonObject>

#include "LoginThrottle.h"
#include "MediaStore.h"
#include "PlatformStore.h"
#include "RecordService.h"
#include "SessionRegistry.h"

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace cutivo::platform {

class AccountEndpoints;
class ArchiveEndpoints;
class PracticeEndpoints;
class RequestContext;
class TotalBodyEndpoints;

// The HTTP side of the platform: routes, the session and CSRF gate, picture files, the case
// report and the test hooks. The endpoint groups register their API routes here.
class PlatformServer {
public:
    enum class Access {
        Public,  // anyone
        Session, // a "sessionid" cookie of a signed-in doctor and the matching "X-CSRFToken"
    };
    using Handler = std::function<QJsonObject(RequestContext&, httplib::Response&)>;

    // With a certificate chain and key (PEM files) the server speaks HTTPS only.
    struct Tls {
        QString certificateFile;
        QString keyFile;
    };

    // Limits an operator may tune: how long sessions last, how many failed sign-ins are
    // tolerated.
    struct Policy {
        SessionLifetime sessions;
        LoginLimits logins;
    };

    PlatformServer(PlatformStore& store, MediaStore& media, bool testHooks,
                   const std::optional<Tls>& tls = std::nullopt, const Policy& policy = {});
    ~PlatformServer();

    // False when the TLS certificate or key could not be loaded.
    bool isValid() const;

    // Binds the listening socket; the port bound (a free one when port is 0), or -1.
    int bind(const QString& host, int port);
    // Serves until stop() is called.
    bool listen();
    void stop();

    // bodySchema names the WireSchema the body must conform to (empty: only the general size
    // and depth bounds); a body that does not is answered 400 and the handler is not called.
    void route(const char* method, const std::string& path, Access access, Handler handler,
               const QString& bodySchema = {});

    PlatformStore& store() { return store_; }
    MediaStore& media() { return media_; }
    SessionRegistry& sessions() { return sessions_; }
    RecordService& records() { return records_; }
    LoginThrottle& loginThrottle() { return throttle_; }

    static QString sessionIdOf(const httplib::Request& request);
    static QString csrfHeaderOf(const httplib::Request& request);

private:
    void installFileRoutes();
    void installTestHooks();
    void serveMedia(const httplib::Request& request, httplib::Response& response);
    void serveReport(const httplib::Request& request, httplib::Response& response);
    bool mayReadPicture(qint64 doctorSsid, const QString& wirePath);
    // The request's path as the access log may show it: capability links cut short.
    static std::string loggedPath(const httplib::Request& request);

    PlatformStore& store_;
    MediaStore& media_;
    SessionRegistry sessions_;
    LoginThrottle throttle_;
    RecordService records_;
    std::unique_ptr<httplib::Server> http_;
    // The endpoint groups live as long as the routes that call them.
    std::unique_ptr<AccountEndpoints> account_;
    std::unique_ptr<ArchiveEndpoints> archive_;
    std::unique_ptr<TotalBodyEndpoints> totalBody_;
    std::unique_ptr<PracticeEndpoints> practice_;
};

} // namespace cutivo::platform
