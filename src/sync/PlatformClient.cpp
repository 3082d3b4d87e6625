/*
 * Sends requests to the platform and turns their answers into store records. send() checks the
 * base URL, builds a query, JSON or multipart request with the session token and CSRF header only
 * for the platform host, and routes the reply to finish(). finish() parses the JSON, lets
 * convert() map the answer's records through a table keyed by method and path, and then calls the
 * handler once. get() downloads raw bytes such as pictures, with a size limit. The single shared
 * instance creates its QNetworkAccessManager on first use and releases it while the application
 * shuts down.
 */
#include "sync/PlatformClient.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSettings>
#include <QSslConfiguration>
#include <QSslError>

#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "log/Log.h"
#include "model/store/ManagedObjectContext.h"
#include "sync/WireMapping.h"

namespace cutivo {
namespace {

// entity names the stored type that WireMapping converts this route's records into.
struct Route {
    QString entity;
    bool underTemplates = false; // "object"."templates"
};

// Which part of an answer is converted by which table.
std::optional<Route> routeFor(const QString& method, const QString& path) {
    // Paths are matched exactly, and the same path can map to different entities under GET and
    // POST; any other method uses the POST table.
    const bool get = method == QLatin1String("GET");
    static const QHash<QString, QString> getRoutes{
        {QStringLiteral("account/doctor"), QStringLiteral("Doctor")},
        {QStringLiteral("account/patient"), QStringLiteral("Patient")},
        {QStringLiteral("archive/mole"), QStringLiteral("Mole")},
        {QStringLiteral("archive/checkup"), QStringLiteral("Checkup")},
        {QStringLiteral("archive/image"), QStringLiteral("Image")},
        {QStringLiteral("archive/v2/diagnosis"), QStringLiteral("Diagnosis")},
        {QStringLiteral("archive/selfExam"), QStringLiteral("SelfExam")},
        {QStringLiteral("totalbody/v1/body_image"), QStringLiteral("BodyPartImage")},
        {QStringLiteral("totalbody/v1/mole_map"), QStringLiteral("Landmark")}};
    static const QHash<QString, QString> postRoutes{
        {QStringLiteral("account/get_doctor"), QStringLiteral("Doctor")},
        {QStringLiteral("account/get_patient"), QStringLiteral("Patient")},
        {QStringLiteral("archive/mole"), QStringLiteral("Mole")},
        {QStringLiteral("archive/checkup"), QStringLiteral("Checkup")}};
    // Only the templates GET reads its records from "object"."templates" instead of "object".
    if (get && path == QLatin1String("settings/v1/templates")) {
        return Route{QStringLiteral("DiagnosisTemplate"), true};
    }
    const auto& routes = get ? getRoutes : postRoutes;
    const auto found = routes.constFind(path);
    if (found == routes.cend()) {
        return std::nullopt;
    }
    return Route{found.value(), false};
}

QString paramText(const QVariant& value) {
    // Booleans are written as true or false; every other value goes through QVariant::toString.
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return value.toString();
}

QString jsonText(const QJsonValue& value) {
    // Renders a JSON body value as multipart text. A whole number drops its fraction (3.0 gives
    // "3"); other numbers keep 17 significant digits; objects and arrays become compact JSON.
    if (value.isBool()) {
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        return number == static_cast<double>(static_cast<qint64>(number))
                   ? QString::number(static_cast<qint64>(number))
                   : QString::number(number, 'g', 17);
    }
    if (value.isObject() || value.isArray()) {
        return QString::fromUtf8(QJsonDocument(value.isObject() ? QJsonDocument(value.toObject())
                                                                : QJsonDocument(value.toArray()))
                                     .toJson(QJsonDocument::Compact));
    }
    // Strings come out unchanged; null and undefined give an empty string.
    return value.toString();
}

QHttpPart textPart(const QString& name, const QString& value) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value.toUtf8());
    return part;
}

// Query text with each name and value percent-encoded as a form value: a "+" travels as %2B
// and a space as %20, so a standard form decoder reads back exactly what was meant.
QString formQuery(const QVariantMap& params) {
    QStringList pairs;
    // QVariantMap iterates in key order, so {"b": 1, "a": true} gives "a=true&b=1".
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        pairs << QString::fromLatin1(QUrl::toPercentEncoding(it.key())) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(paramText(it.value())));
    }
    return pairs.join(QLatin1Char('&'));
}

bool isLoopback(const QString& host) {
    // Only the name "localhost" is accepted by name; other host names are not IP literals, parse
    // to a null address and are refused.
    if (host == QLatin1String("localhost")) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

PlatformClient& PlatformClient::shared() {
    // Created once and never deleted; the post routine aborts open replies while Qt is still alive
    // during application shutdown.
    static PlatformClient* client = [] {
        qAddPostRoutine([] { PlatformClient::shared().releaseNetwork(); });
        return new PlatformClient();
    }();
    return *client;
}

PlatformClient::PlatformClient() = default;

QNetworkAccessManager& PlatformClient::network() {
    // Created on first use, so a release at shutdown leaves nothing behind, and a later call would
    // create a new manager.
    if (network_ == nullptr) {
        network_ = std::make_unique<QNetworkAccessManager>();
    }
    return *network_;
}

void PlatformClient::releaseNetwork() {
    if (network_ == nullptr) {
        return;
    }
    for (QNetworkReply* reply : network_->findChildren<QNetworkReply*>()) {
        // Disconnecting before abort keeps the answer handlers from running for replies cancelled
        // at shutdown.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
    network_.reset();
}

bool PlatformClient::isAcceptableBaseUrl(const QUrl& url, bool allowInsecureHttp) {
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    if (url.scheme() == QLatin1String("https")) {
        return true;
    }
    return url.scheme() == QLatin1String("http") && (allowInsecureHttp || isLoopback(url.host()));
}

void PlatformClient::setBaseUrl(const QUrl& url) {
    QString text = url.toString();
    if (!text.endsWith(QLatin1Char('/'))) {
        text += QLatin1Char('/');
    }
    baseUrl_ = QUrl(text);
}

bool PlatformClient::checkBaseUrl(QString* error) const {
    // The first check avoids reading the settings for an https or loopback address. On refusal,
    // `error` must point to a string.
    if (isAcceptableBaseUrl(baseUrl_, false) ||
        isAcceptableBaseUrl(
            baseUrl_, QSettings().value(QStringLiteral("platform/allowInsecureHttp")).toBool())) {
        return true;
    }
    *error = QStringLiteral("The platform address must use https");
    LOG_ERROR("Refusing to contact the platform at {}: https is required",
              baseUrl_.toString().toStdString());
    return false;
}

QString PlatformClient::csrfTokenFromCookieHeader(const QByteArray& header) {
    // The lazy match stops at the first ";": "csrftoken=abc; Path=/" gives "abc". A token at the
    // end of the header with no ";" after it is not found.
    static const QRegularExpression token(QStringLiteral("csrftoken=(.+?);"));
    const auto match = token.match(QString::fromLatin1(header));
    return match.hasMatch() ? match.captured(1) : QString();
}

bool PlatformClient::isPlatformUrl(const QUrl& url) const {
    return url.scheme() == baseUrl_.scheme() &&
           url.host().compare(baseUrl_.host(), Qt::CaseInsensitive) == 0 &&
           url.port(url.scheme() == QLatin1String("https") ? 443 : 80) ==
               baseUrl_.port(baseUrl_.scheme() == QLatin1String("https") ? 443 : 80);
}

bool PlatformClient::addCaCertificatesFromFile(const QString& path) {
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    if (certificates.isEmpty()) {
        LOG_ERROR("No certificate could be read from the authority file {}", path.toStdString());
        return false;
    }
    // Added on top of the earlier ones and used by every later https request.
    extraCas_.append(certificates);
    return true;
}

QNetworkRequest PlatformClient::requestFor(const QUrl& url) const {
    QNetworkRequest request(url);
    // The transfer timeout aborts a request that stays idle that long.
    request.setTransferTimeout(timeoutMs_);
    if (!extraCas_.isEmpty() && url.scheme() == QLatin1String("https")) {
        // The extra authorities are added to the default ones, not used in place of them.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(extraCas_);
        request.setSslConfiguration(tls);
    }
    request.setRawHeader("Accept", "application/json");
    if (!isPlatformUrl(url)) {
        // Another host (a cloud picture link) gets neither the session nor the token.
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        return request;
    }
    request.setRawHeader("referer", baseUrl_.toString().toUtf8());
    if (!csrfToken_.isEmpty()) {
        request.setRawHeader("X-CSRFToken", csrfToken_.toUtf8());
    }
    return request;
}

bool PlatformClient::isAcceptablePictureUrl(const QUrl& url) const {
    // https anywhere, or http on loopback, needs no settings.
    if (isAcceptableBaseUrl(url, false)) {
        return true;
    }
    // The settings are read only for plain http off loopback (a picture download asks for
    // every picture, and opening the settings costs more than the check).
    return isPlatformUrl(url) &&
           isAcceptableBaseUrl(
               url, QSettings().value(QStringLiteral("platform/allowInsecureHttp")).toBool());
}

void PlatformClient::send(const PlatformCall& call, AnswerHandler handler) {
    QString refusal;
    if (!checkBaseUrl(&refusal)) {
        PlatformAnswer answer;
        answer.error = refusal;
        // A refusal is delivered through the event loop, so the handler runs after send() returns,
        // just as it does for a real reply.
        QMetaObject::invokeMethod(
            this, [handler, answer] { handler(answer); }, Qt::QueuedConnection);
        return;
    }
    // Resolved against the base URL, which keeps its trailing slash.
    QUrl url = baseUrl_.resolved(QUrl(call.path));
    // Ids, dates and flags are logged with their values; anything else (e-mails, search words,
    // credentials) by name only.
    QStringList logged;
    for (auto it = call.params.cbegin(); it != call.params.cend(); ++it) {
        // A parameter listed in secretParams is masked even when its name would otherwise be
        // shown.
        const bool shown =
            !call.secretParams.contains(it.key()) &&
            (it.key().endsWith(QLatin1String("_id")) || it.key() == QLatin1String("last_date") ||
             it.key() == QLatin1String("image_type"));
        logged << it.key() + QStringLiteral(" = ") +
                      (shown ? paramText(it.value()) : QStringLiteral("***"));
    }
    LOG_DEBUG("params = {{ {} }}", logged.join(QStringLiteral(", ")).toStdString());

    QNetworkReply* reply = nullptr;
    ++requestsSent_;
    if (call.form == PlatformCall::Form::Query) {
        url.setQuery(formQuery(call.params), QUrl::StrictMode);
        // A query-form POST sends its parameters in the URL and an empty body.
        reply = call.method == QLatin1String("GET") ? network().get(requestFor(url))
                                                    : network().post(requestFor(url), QByteArray());
        if (observer_) {
            // The observer receives a pointer to send()'s own argument.
            observer_({call.method, url, &call, {}});
        }
    } else if (call.form == PlatformCall::Form::Json) {
        QJsonObject body = call.body;
        for (auto it = call.params.cbegin(); it != call.params.cend(); ++it) {
            // Parameters are merged into the body and replace any body field with the same name.
            body.insert(it.key(), QJsonValue::fromVariant(it.value()));
        }
        QNetworkRequest request = requestFor(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
        reply = network().post(request, json);
        if (observer_) {
            observer_({call.method, url, &call, json});
        }
    } else {
        auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (auto it = call.body.constBegin(); it != call.body.constEnd(); ++it) {
            multipart->append(textPart(it.key(), jsonText(it.value())));
        }
        for (auto it = call.params.cbegin(); it != call.params.cend(); ++it) {
            multipart->append(textPart(it.key(), paramText(it.value())));
        }
        // The file part is added only when both a part name and bytes are given.
        if (!call.filePartName.isEmpty() && !call.fileBytes.isEmpty()) {
            QHttpPart file;
            file.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"; filename=\"image.jpg\"")
                               .arg(call.filePartName));
            file.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/jpg"));
            file.setBody(call.fileBytes);
            multipart->append(file);
        }
        reply = network().post(requestFor(url), multipart);
        // The multipart is owned by the reply and is freed with it.
        multipart->setParent(reply);
        if (observer_) {
            observer_({call.method, url, &call, {}});
        }
    }
    // Connected before any answer, so a certificate problem is recorded on the reply before
    // finish() reads it.
    watch(reply);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, call, handler] { finish(reply, call, handler); });
}

void PlatformClient::finish(QNetworkReply* reply, const PlatformCall& call,
                            const AnswerHandler& handler) {
    reply->deleteLater();
    PlatformAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Any HTTP status counts as a transport success, 4xx and 5xx included; only a missing status
    // means the request never got an answer.
    answer.transportOk = answer.status != 0;
    answer.setCookie = reply->rawHeader("Set-Cookie");
    const QByteArray data = reply->readAll();
    // Edits made while the request was in flight are noted (and make their records due)
    // before the answer touches any record.
    if (context_ != nullptr) {
        context_->processPendingChanges();
    }
    if (!answer.transportOk) {
        answer.error = transportError(reply);
        LOG_ERROR("Failure: {}", answer.error.toStdString());
        handler(answer);
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    // A body that is not a JSON object, such as an array or empty text, is reported as a transport
    // failure with the status in the message.
    if (!document.isObject()) {
        answer.transportOk = false;
        answer.error =
            QStringLiteral("The platform's answer could not be read (HTTP %1)").arg(answer.status);
        LOG_ERROR("Failure: {}", answer.error.toStdString());
        handler(answer);
        return;
    }
    answer.json = document.object();
    answer.response = ServerResponse::fromAnswer(answer.json);
    LOG_DEBUG("in {} response: {} bytes", call.path.toStdString(), data.size());
    convert(call, answer);
    // Only answers that matched a route go to the CSRF notification.
    if (answer.mapped) {
        NotificationCenter::defaultCenter().enqueue(QString::fromLatin1(notification::kCsrf),
                                                    answer.json.toVariantMap());
    }
    handler(answer);
}

void PlatformClient::convert(const PlatformCall& call, PlatformAnswer& answer) {
    const auto route = routeFor(call.method, call.path);
    // Without a route, a 2xx status or a context, the answer has no records and stays unmapped.
    if (!route || !answer.isHttpSuccess() || context_ == nullptr) {
        return;
    }
    answer.mapped = true;
    // A refusal's "object" (for instance {"error": "csrf"}) is not a record.
    if (answer.response && !answer.response->isSuccess()) {
        // The answer counts as mapped but carries no records.
        return;
    }
    QJsonValue object = answer.json.value(QStringLiteral("object"));
    if (route->underTemplates) {
        object = object.toObject().value(QStringLiteral("templates"));
    }
    // A single object becomes a one-element list; any other kind of value leaves rawRecords empty.
    if (object.isObject()) {
        answer.rawRecords = QJsonArray{object};
    } else if (object.isArray()) {
        answer.rawRecords = object.toArray();
    }
    // The answer goes to the record sent, and records holds only that record, even when the answer
    // carries none.
    if (!call.sentObject.isNull() && call.method == QLatin1String("POST")) {
        // The two JSON uploads with a route: the answer is applied to the record sent.
        ManagedObject* sent = call.sentObject.get();
        if (sent == nullptr) {
            LOG_INFO("An upload's answer was not read back: its record is no longer stored");
            return;
        }
        if (!answer.rawRecords.isEmpty() && answer.rawRecords.first().isObject()) {
            WireMapping::applyUploadAnswer(*sent, call.body, answer.rawRecords.first().toObject());
        }
        answer.records = {sent};
        return;
    }
    // Every record is matched before any is written: a store that cannot be read takes
    // nothing from this answer, rather than a second copy of records it already holds.
    QList<ManagedObject*> matches;
    for (const QJsonValue& value : std::as_const(answer.rawRecords)) {
        if (!value.isObject()) {
            // Null keeps matches aligned with rawRecords by position.
            matches.append(nullptr);
            continue;
        }
        const WireMapping::StoredMatch match =
            WireMapping::findStored(*context_, route->entity, value.toObject());
        if (!match.ok) {
            answer.storeError = match.error;
            LOG_ERROR("The store could not take the platform's {} records: {}",
                      route->entity.toStdString(), match.error.toStdString());
            // Returns with no records and with storeError set; nothing from this answer has been
            // written.
            return;
        }
        matches.append(match.object);
    }
    for (qsizetype i = 0; i < answer.rawRecords.size(); ++i) {
        const QJsonValue value = answer.rawRecords.at(i);
        // Records come out in answer order, with null where the raw value was not an object.
        answer.records.append(value.isObject()
                                  ? WireMapping::applyToMatch(*context_, route->entity,
                                                              matches.at(i), value.toObject())
                                  : nullptr);
    }
}

void PlatformClient::get(const QUrl& url, DataHandler handler) {
    // A refused link is reported through the event loop with an error message, like a failed
    // download.
    if (!isAcceptablePictureUrl(url)) {
        LOG_WARNING("Not following a link that is neither https nor on this machine");
        QMetaObject::invokeMethod(
            this, [handler] { handler(false, {}, QStringLiteral("The link must use https")); },
            Qt::QueuedConnection);
        return;
    }
    ++requestsSent_;
    QNetworkReply* reply = network().get(requestFor(url));
    if (observer_) {
        observer_({QStringLiteral("GET"), url, nullptr, {}});
    }
    watch(reply);
    // The limit is copied, so changing maxDownloadBytes_ later does not affect this download.
    const qint64 limit = maxDownloadBytes_;
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, limit](qint64 received, qint64 total) {
                // total is -1 when the size is unknown, so the received count also has to be
                // checked. The property makes the log and the abort happen once, and lets the
                // finished handler tell this case apart.
                if ((received > limit || total > limit) && !reply->property("tooLarge").toBool()) {
                    LOG_ERROR("A download was abandoned: it is larger than {} bytes", limit);
                    reply->setProperty("tooLarge", true);
                    reply->abort();
                }
            });
    connect(reply, &QNetworkReply::finished, this, [reply, handler] {
        reply->deleteLater();
        if (reply->property("tooLarge").toBool()) {
            handler(false, {}, QStringLiteral("The download is too large"));
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray data = reply->readAll();
        // Success needs both no network error and a 2xx status; the body is passed along either
        // way.
        const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        handler(ok, data, ok ? QString() : transportError(reply));
    });
}

void PlatformClient::watch(QNetworkReply* reply) {
    // The errors are only recorded and not ignored, so the connection still fails and
    // transportError reports the recorded text.
    connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError>& errors) {
        QStringList texts;
        for (const QSslError& error : errors) {
            texts << error.errorString();
        }
        texts.removeDuplicates();
        reply->setProperty("certificateProblem", texts.join(QStringLiteral("; ")));
    });
}

QString PlatformClient::transportError(QNetworkReply* reply) {
    const QString certificate = reply->property("certificateProblem").toString();
    // The certificate problem takes precedence, since the reply's own error for a refused
    // handshake is less specific.
    if (!certificate.isEmpty()) {
        return QStringLiteral("The platform's certificate was refused: %1").arg(certificate);
    }
    switch (reply->error()) {
    // A cancelled transfer and a timeout both give the same message.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return QStringLiteral("The platform did not answer in time");
    default:
        break;
    }
    return reply->errorString();
}

} // namespace cutivo
