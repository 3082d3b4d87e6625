/*
 * Runs the platform's HTTP or HTTPS server on cpp-httplib and puts one gate in front of every API
 * route. The constructor sets up the server and then lets four endpoint groups register their
 * handlers through route(). route() wraps each handler so that it checks the session and CSRF
 * token when the route needs them, then checks the body against a schema, stamps "server_time"
 * into the answer and writes the envelope. Picture files and PDF case reports have their own
 * routes outside that gate: pictures need a session plus a grant on a patient, while a report is
 * reached by its token alone. Callers construct the server, check isValid(), call bind() and then
 * listen(), which blocks until stop().
 */
#include "PlatformServer.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <httplib.h>

#include "AccountEndpoints.h"
#include "ArchiveEndpoints.h"
#include "CaseReportPdf.h"
#include "Envelope.h"
#include "PasswordHasher.h"
#include "PracticeEndpoints.h"
#include "RequestContext.h"
#include "TotalBodyEndpoints.h"
#include "WireRecord.h"
#include "WireSchema.h"
#include "log/Log.h"

namespace cutivo::platform {

namespace {
// A 64 MiB cap on request bodies; httplib refuses a larger body before any handler runs.
constexpr std::size_t kMaxRequestBytes = 64 * 1024 * 1024;
// Each kept-alive client connection holds a worker while it is open; a practice's desktops
// (and their background syncs) must not queue behind each other's idle connections.
constexpr std::size_t kWorkerThreads = 64;

// Paths may come with or without a trailing slash.
std::string pattern(const std::string& path) {
    // Builds the regex that httplib matches against the whole path, e.g. "archive/v1/list" becomes
    // "/archive/v1/list/?". Any regex characters in path keep their regex meaning.
    return "/" + path + "/?";
}

// Without TLS this gives a plain server; with TLS an SSLServer loads the PEM files at once.
// encodeName converts the names to the local file-name encoding. A load failure shows only later,
// through isValid().
std::unique_ptr<httplib::Server> makeServer(const std::optional<PlatformServer::Tls>& tls) {
    if (!tls) {
        return std::make_unique<httplib::Server>();
    }
    const QByteArray certificate = QFile::encodeName(tls->certificateFile);
    const QByteArray key = QFile::encodeName(tls->keyFile);
    return std::make_unique<httplib::SSLServer>(certificate.constData(), key.constData());
}
} // namespace

// sessions_, throttle_ and records_ are all built over the same store. http_ is built last, so the
// endpoint groups below can register on it.
PlatformServer::PlatformServer(PlatformStore& store, MediaStore& media, bool testHooks,
                               const std::optional<Tls>& tls, const Policy& policy)
    : store_(store)
    , media_(media)
    , sessions_(store, policy.sessions)
    , throttle_(store, policy.logins)
    , records_(store)
    , http_(makeServer(tls)) {
    // Sets the factory that httplib calls for its worker pool; every accepted connection is served
    // on one of these 64 threads.
    http_->set_payload_max_length(kMaxRequestBytes);
    http_->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    // Answers go out at once: with Nagle's algorithm on, each small answer waits for the
    // client's delayed acknowledgement (tens of milliseconds). Accepted sockets inherit it.
    http_->set_tcp_nodelay(true);
    // Runs after each request is answered. It goes through loggedPath so that report tokens never
    // reach the log.
    http_->set_logger([](const httplib::Request& request, const httplib::Response& response) {
        LOG_INFO("{} {} -> {}", request.method, loggedPath(request), response.status);
    });
    // Any exception that escapes a handler is logged with its message and answered as a generic
    // 500 envelope; the message itself is not sent to the client.
    http_->set_exception_handler(
        [](const httplib::Request& request, httplib::Response& response, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                LOG_ERROR("{} {} failed: {}", request.method, loggedPath(request), e.what());
            } catch (...) {
                LOG_ERROR("{} {} failed", request.method, loggedPath(request));
            }
            Envelope::write(response, Envelope::failure("Internal error"), 500);
        });
    // The groups are created only after http_ is configured because their install() calls route(),
    // which registers on http_. Each group keeps a reference to this server.
    account_ = std::make_unique<AccountEndpoints>(*this);
    archive_ = std::make_unique<ArchiveEndpoints>(*this);
    totalBody_ = std::make_unique<TotalBodyEndpoints>(*this);
    practice_ = std::make_unique<PracticeEndpoints>(*this);
    // httplib tries the handlers of a method in the order they were registered and takes the first
    // full match, so this order decides between overlapping patterns.
    account_->install();
    archive_->install();
    totalBody_->install();
    practice_->install();
    // The file routes come after all API routes.
    installFileRoutes();
    // The test hooks exist only when the caller asks for them.
    if (testHooks) {
        installTestHooks();
    }
}

PlatformServer::~PlatformServer() = default;

bool PlatformServer::isValid() const {
    return http_->is_valid();
}

// With port 0, bind_to_any_port returns the port the system picked, or -1 on failure. bind_to_port
// reports only success, so it is mapped to the requested port or -1.
int PlatformServer::bind(const QString& host, int port) {
    const std::string address = host.toStdString();
    if (port == 0) {
        return http_->bind_to_any_port(address);
    }
    return http_->bind_to_port(address, port) ? port : -1;
}

// Needs a successful bind() first. It blocks on this thread, accepting connections until stop() is
// called.
bool PlatformServer::listen() {
    return http_->listen_after_bind();
}

void PlatformServer::stop() {
    http_->stop();
}

// The session id comes from the "sessionid" cookie; an empty result finds no session.
QString PlatformServer::sessionIdOf(const httplib::Request& request) {
    return RequestContext::cookie(request, QStringLiteral("sessionid"));
}

QString PlatformServer::csrfHeaderOf(const httplib::Request& request) {
    return QString::fromStdString(request.get_header_value("X-CSRFToken"));
}

// rfind(prefix, 0) == 0 tests whether the path starts with the prefix. For such a path only the
// prefix is logged, because the token that follows it grants access to a report.
std::string PlatformServer::loggedPath(const httplib::Request& request) {
    static const std::string reportPrefix = "/archive/v1/report/pdf/";
    if (request.path.rfind(reportPrefix, 0) == 0) {
        return reportPrefix + "...";
    }
    return request.path;
}

// The schema name is resolved once, at registration. An unknown name stops the process with
// qFatal, so a misspelt schema fails at startup instead of at request time.
void PlatformServer::route(const char* method, const std::string& path, Access access,
                           Handler handler, const QString& bodySchema) {
    const WireSchema* schema = bodySchema.isEmpty() ? nullptr : WireSchema::named(bodySchema);
    if (!bodySchema.isEmpty() && schema == nullptr) {
        qFatal("no body schema %s", qPrintable(bodySchema));
    }
    // An empty schema, used when no schema is named, so conform() still applies its general bounds
    // to every body.
    static const WireSchema anyBody({}, {});
    // The lambda captures access, handler and schema by value and this by pointer, so it may run
    // on any worker thread long after route() returns.
    auto gated = [this, access, handler, schema](const httplib::Request& request,
                                                 httplib::Response& response) {
        // Stays -1 on Public routes, where no doctor is signed in.
        qint64 doctor = -1;
        if (access == Access::Session) {
            // The session is checked before the CSRF header; a missing session or a wrong token
            // returns before the body is even parsed.
            const std::optional<Session> session = sessions_.find(sessionIdOf(request));
            if (!session) {
                Envelope::write(response, Envelope::loginFirst());
                return;
            }
            if (!session->csrfMatches(csrfHeaderOf(request))) {
                Envelope::write(response, Envelope::csrfRejected());
                return;
            }
            doctor = session->doctorSsid;
        }
        // Taken before the handler reads the store: a client that asks for changes after
        // this time misses none made while the answer was on its way.
        const qint64 readAtMs = QDateTime::currentMSecsSinceEpoch();
        // RequestContext parses the body. A parse failure is reported through bodyError() and
        // answered 400 before any schema check runs.
        RequestContext context(request, doctor);
        if (!context.bodyError().isEmpty()) {
            Envelope::write(response, Envelope::failure(context.bodyError()), 400);
            return;
        }
        if (auto fault = context.conform(schema != nullptr ? *schema : anyBody)) {
            Envelope::write(response, Envelope::failure(*fault), 400);
            return;
        }
        // The handler returns the full envelope and may also set response.status itself.
        QJsonObject envelope = handler(context, response);
        // server_time goes inside the "response" object of the envelope, which is created when the
        // handler left it out. It records the time taken before the handler ran, not the time of
        // the answer.
        QJsonObject status = envelope.value("response").toObject();
        status.insert("server_time", WireRecord::isoDate(readAtMs));
        envelope.insert("response", status);
        // A handler may choose the HTTP status (a refused sign-in is 429).
        Envelope::write(response, envelope, response.status > 0 ? response.status : 200);
        // Runs after the body is written, so compression sees the final bytes.
        Envelope::compressFor(request, response);
    };
    // GET registers a GET route; any other method name registers a POST route.
    const std::string regex = pattern(path);
    if (std::string(method) == "GET") {
        http_->Get(regex, gated);
    } else {
        http_->Post(regex, gated);
    }
}

void PlatformServer::installFileRoutes() {
    // No CSRF check here: serveMedia checks only for a session, then for the doctor's grant.
    http_->Get(R"(/media/.*)",
               [this](const httplib::Request& request, httplib::Response& response) {
                   serveMedia(request, response);
               });
    // The token is alphanumeric only; it is captured as matches[1] for serveReport.
    http_->Get(R"(/archive/v1/report/pdf/([0-9A-Za-z]+)/?)",
               [this](const httplib::Request& request, httplib::Response& response) {
                   serveReport(request, response);
               });
}

// A picture goes only to a doctor who holds a grant on the patient of a record that shows it;
// its "_thumb" and "_medium" versions follow the original.
bool PlatformServer::mayReadPicture(qint64 doctorSsid, const QString& wirePath) {
    // Removes a "_thumb" or "_medium" suffix but keeps the extension (group 2). For example,
    // "/media/p/x_thumb.jpg" becomes "/media/p/x.jpg", and the grant check then looks at the
    // original picture.
    static const QRegularExpression version(R"((_thumb|_medium)(\.(?:jpg|png))$)");
    QString original = wirePath;
    original.replace(version, "\\2");
    // One visible patient among the records that show the picture is enough. A picture that no
    // record shows is refused.
    for (const qint64 patient : store_.patientsOfPicture(original)) {
        if (records_.visiblePatient(doctorSsid, patient)) {
            return true;
        }
    }
    return false;
}

void PlatformServer::serveMedia(const httplib::Request& request, httplib::Response& response) {
    // Without a session the request gets a 403 login-first answer, unlike the API gate, which uses
    // Envelope's default status.
    const std::optional<Session> session = sessions_.find(sessionIdOf(request));
    if (!session) {
        Envelope::write(response, Envelope::loginFirst(), 403);
        return;
    }
    // The full request path, including "/media/", is both the key for the file lookup and the
    // value compared against the records' "image" field. An empty result from fileFor means no
    // such file.
    const QString wirePath = QString::fromStdString(request.path);
    const QString path = media_.fileFor(wirePath);
    QFile file(path);
    // Someone else's picture is answered as if it did not exist.
    if (path.isEmpty() || !mayReadPicture(session->doctorSsid, wirePath) ||
        !file.open(QIODevice::ReadOnly)) {
        Envelope::write(response, Envelope::failure("Not found"), 404);
        return;
    }
    // The content type is chosen by extension alone; anything not ending in ".png" is sent as
    // JPEG.
    const bool png = path.endsWith(".png");
    response.set_content(file.readAll().toStdString(), png ? "image/png" : "image/jpeg");
}

void PlatformServer::serveReport(const httplib::Request& request, httplib::Response& response) {
    // No session is checked: knowing the token is the whole access rule. An unknown token, a
    // missing diagnosis or a deleted one all get the same 404.
    const QString token = QString::fromStdString(request.matches[1]);
    const std::optional<qint64> diagnosisSsid = store_.diagnosisForReportToken(token);
    const std::optional<StoredRecord> diagnosis =
        diagnosisSsid ? store_.find(*diagnosisSsid) : std::nullopt;
    if (!diagnosis || diagnosis->deleted) {
        Envelope::write(response, Envelope::failure("No such report"), 404);
        return;
    }
    // The PDF is rendered anew on every request; nothing is cached.
    const QByteArray pdf = CaseReportPdf(store_).render(*diagnosis);
    response.set_content(pdf.toStdString(), "application/pdf");
}

void PlatformServer::installTestHooks() {
    // Test-only: forget every session, or only every CSRF token, so clients must renew them.
    http_->Post("/test-hooks/invalidate/?", [this](const httplib::Request& request,
                                                   httplib::Response& response) {
        // With no "what" parameter the hook acts as "all", which closes sessions just as
        // "sessions" does.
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
    // Test-only: a doctor account with no connections and no patients.
    http_->Post("/test-hooks/doctor/?", [this](const httplib::Request& request,
                                               httplib::Response& response) {
        // The email and password come from the request parameters; if either is empty, nothing is
        // added.
        const QString email = QString::fromStdString(request.get_param_value("email"));
        const QString password = QString::fromStdString(request.get_param_value("password"));
        StoredRecord doctor;
        doctor.kind = kind::doctor;
        // A fresh random token serves as the record's sync uuid.
        doctor.uuid = SessionRegistry::newToken(16);
        doctor.fields = QJsonObject{{"email", email},
                                    {"first_name", "Test"},
                                    {"last_name", "Doctor"},
                                    {"clinic", "Test Clinic"},
                                    {"specialty", "DERM"},
                                    {"personal_phone", "555-0100"},
                                    {"address", "1 Test Street"},
                                    {"dob", "1970-01-01"}};
        // The record and its account are written in one transaction, so an account insert that
        // fails leaves no orphan doctor record. The accounts table rejects an email already
        // present, ignoring case. insert() sets doctor.ssid, which then keys the account.
        const bool added = !email.isEmpty() && !password.isEmpty() && store_.inTransaction([&] {
            return store_.insert(doctor) > 0 &&
                   store_.addAccount({doctor.ssid, email, 2, PasswordHasher::hash(password)});
        });
        if (!added) {
            Envelope::write(response, Envelope::failure("could not add the doctor"), 400);
            return;
        }
        // The answer carries the new doctor's ssid.
        Envelope::write(response, Envelope::success(QJsonValue::Null, doctor.ssid));
    });
}

} // namespace cutivo::platform
