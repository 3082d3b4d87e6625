#include "PlatformServer.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <httplib.h>

#include "AccountEndpoints.h"
#include "ArchiveEndpoints.h"
#include "CaseReportPdf.h"
#include "Envelope.h"
#include "PracticeEndpoints.h"
#include "RequestContext.h"
#include "TotalBodyEndpoints.h"
#include "WireRecord.h"
#include "log/Log.h"

namespace cutivo::platform {

namespace {
constexpr std::size_t kMaxRequestBytes = 64 * 1024 * 1024;

// Paths may come with or without a trailing slash.
std::string pattern(const std::string& path) {
    return "/" + path + "/?";
}

std::unique_ptr<httplib::Server> makeServer(const std::optional<PlatformServer::Tls>& tls) {
    if (!tls) {
        return std::make_unique<httplib::Server>();
    }
    const QByteArray certificate = QFile::encodeName(tls->certificateFile);
    const QByteArray key = QFile::encodeName(tls->keyFile);
    return std::make_unique<httplib::SSLServer>(certificate.constData(), key.constData());
}
} // namespace

PlatformServer::PlatformServer(PlatformStore& store, MediaStore& media, bool testHooks,
                               const std::optional<Tls>& tls)
    : store_(store)
    , media_(media)
    , records_(store)
    , http_(makeServer(tls)) {
    http_->set_payload_max_length(kMaxRequestBytes);
    // Answers go out at once: with Nagle's algorithm on, each small answer waits for the
    // client's delayed acknowledgement (tens of milliseconds). Accepted sockets inherit it.
    http_->set_tcp_nodelay(true);
    http_->set_logger([](const httplib::Request& request, const httplib::Response& response) {
        LOG_INFO("{} {} -> {}", request.method, request.path, response.status);
    });
    http_->set_exception_handler(
        [](const httplib::Request& request, httplib::Response& response, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                LOG_ERROR("{} {} failed: {}", request.method, request.path, e.what());
            } catch (...) {
                LOG_ERROR("{} {} failed", request.method, request.path);
            }
            Envelope::write(response, Envelope::failure("Internal error"), 500);
        });
    account_ = std::make_unique<AccountEndpoints>(*this);
    archive_ = std::make_unique<ArchiveEndpoints>(*this);
    totalBody_ = std::make_unique<TotalBodyEndpoints>(*this);
    practice_ = std::make_unique<PracticeEndpoints>(*this);
    account_->install();
    archive_->install();
    totalBody_->install();
    practice_->install();
    installFileRoutes();
    if (testHooks) {
        installTestHooks();
    }
}

PlatformServer::~PlatformServer() = default;

bool PlatformServer::isValid() const {
    return http_->is_valid();
}

int PlatformServer::bind(const QString& host, int port) {
    const std::string address = host.toStdString();
    if (port == 0) {
        return http_->bind_to_any_port(address);
    }
    return http_->bind_to_port(address, port) ? port : -1;
}

bool PlatformServer::listen() {
    return http_->listen_after_bind();
}

void PlatformServer::stop() {
    http_->stop();
}

QString PlatformServer::sessionIdOf(const httplib::Request& request) {
    return RequestContext::cookie(request, QStringLiteral("sessionid"));
}

QString PlatformServer::csrfHeaderOf(const httplib::Request& request) {
    return QString::fromStdString(request.get_header_value("X-CSRFToken"));
}

void PlatformServer::route(const char* method, const std::string& path, Access access,
                           Handler handler) {
    auto gated = [this, access, handler](const httplib::Request& request,
                                         httplib::Response& response) {
        qint64 doctor = -1;
        if (access == Access::Session) {
            const std::optional<Session> session = sessions_.find(sessionIdOf(request));
            if (!session) {
                Envelope::write(response, Envelope::loginFirst());
                return;
            }
            if (csrfHeaderOf(request) != session->csrfToken) {
                Envelope::write(response, Envelope::csrfRejected());
                return;
            }
            doctor = session->doctorSsid;
        }
        // Taken before the handler reads the store: a client that asks for changes after
        // this time misses none made while the answer was on its way.
        const qint64 readAtMs = QDateTime::currentMSecsSinceEpoch();
        RequestContext context(request, doctor);
        QJsonObject envelope = handler(context, response);
        QJsonObject status = envelope.value("response").toObject();
        status.insert("server_time", WireRecord::isoDate(readAtMs));
        envelope.insert("response", status);
        Envelope::write(response, envelope);
    };
    const std::string regex = pattern(path);
    if (std::string(method) == "GET") {
        http_->Get(regex, gated);
    } else {
        http_->Post(regex, gated);
    }
}

void PlatformServer::installFileRoutes() {
    http_->Get(R"(/media/.*)",
               [this](const httplib::Request& request, httplib::Response& response) {
                   serveMedia(request, response);
               });
    http_->Get(R"(/archive/v1/report/pdf/([0-9A-Za-z]+)/?)",
               [this](const httplib::Request& request, httplib::Response& response) {
                   serveReport(request, response);
               });
}

void PlatformServer::serveMedia(const httplib::Request& request, httplib::Response& response) {
    if (!sessions_.find(sessionIdOf(request))) {
        Envelope::write(response, Envelope::loginFirst(), 403);
        return;
    }
    const QString path = media_.fileFor(QString::fromStdString(request.path));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        Envelope::write(response, Envelope::failure("Not found"), 404);
        return;
    }
    const bool png = path.endsWith(".png");
    response.set_content(file.readAll().toStdString(), png ? "image/png" : "image/jpeg");
}

void PlatformServer::serveReport(const httplib::Request& request, httplib::Response& response) {
    const QString token = QString::fromStdString(request.matches[1]);
    const std::optional<qint64> diagnosisSsid = store_.diagnosisForReportToken(token);
    const std::optional<StoredRecord> diagnosis =
        diagnosisSsid ? store_.find(*diagnosisSsid) : std::nullopt;
    if (!diagnosis || diagnosis->deleted) {
        Envelope::write(response, Envelope::failure("No such report"), 404);
        return;
    }
    const QByteArray pdf = CaseReportPdf(store_).render(*diagnosis);
    response.set_content(pdf.toStdString(), "application/pdf");
}

void PlatformServer::installTestHooks() {
    // Test-only: forget every session, or only every CSRF token, so clients must renew them.
    http_->Post("/test-hooks/invalidate/?", [this](const httplib::Request& request,
                                                   httplib::Response& response) {
        const std::string what =
            request.has_param("what") ? request.get_param_value("what") : "all";
        if (what == "csrf") {
            sessions_.invalidateCsrfTokens();
        } else if (what == "sessions" || what == "all") {
            sessions_.closeAll();
        } else {
            Envelope::write(response, Envelope::failure("what must be csrf, sessions or all"), 400);
            return;
        }
        LOG_INFO("test hook: invalidated {}", what);
        Envelope::write(response, Envelope::success(QJsonValue::Null));
    });
}

} // namespace cutivo::platform
