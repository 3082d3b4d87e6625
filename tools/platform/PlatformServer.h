#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QJsonObject>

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

    PlatformServer(PlatformStore& store, MediaStore& media, bool testHooks,
                   const std::optional<Tls>& tls = std::nullopt);
    ~PlatformServer();

    // False when the TLS certificate or key could not be loaded.
    bool isValid() const;

    // Binds the listening socket; the port bound (a free one when port is 0), or -1.
    int bind(const QString& host, int port);
    // Serves until stop() is called.
    bool listen();
    void stop();

    void route(const char* method, const std::string& path, Access access, Handler handler);

    PlatformStore& store() { return store_; }
    MediaStore& media() { return media_; }
    SessionRegistry& sessions() { return sessions_; }
    RecordService& records() { return records_; }

    static QString sessionIdOf(const httplib::Request& request);
    static QString csrfHeaderOf(const httplib::Request& request);

private:
    void installFileRoutes();
    void installTestHooks();
    void serveMedia(const httplib::Request& request, httplib::Response& response);
    void serveReport(const httplib::Request& request, httplib::Response& response);

    PlatformStore& store_;
    MediaStore& media_;
    SessionRegistry sessions_;
    RecordService records_;
    std::unique_ptr<httplib::Server> http_;
    // The endpoint groups live as long as the routes that call them.
    std::unique_ptr<AccountEndpoints> account_;
    std::unique_ptr<ArchiveEndpoints> archive_;
    std::unique_ptr<TotalBodyEndpoints> totalBody_;
    std::unique_ptr<PracticeEndpoints> practice_;
};

} // namespace cutivo::platform
