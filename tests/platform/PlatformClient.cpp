#include "PlatformClient.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <httplib.h>

namespace cutivo::platform::testing {

PlatformClient::PlatformClient(int port)
    : http_(std::make_unique<httplib::Client>("127.0.0.1", port)) {
    // A response slower than 30 s makes the request fail, and the caller gets an empty answer.
    http_->set_read_timeout(30, 0);
}

PlatformClient::~PlatformClient() = default;

void PlatformClient::keepConnectionOpen() {
    http_->set_keep_alive(true);
}

void PlatformClient::forgetCookies() {
    csrfToken_.clear();
    sessionId_.clear();
}

// set_default_headers replaces the previous set, so a cleared session or override stops being
// sent. The Cookie header is sent only when a session id or token is held. An override wins over
// the token, and an empty override sends no X-CSRFToken at all.
void PlatformClient::applyHeaders() {
    httplib::Headers headers;
    if (!sessionId_.isEmpty() || !csrfToken_.isEmpty()) {
        headers.emplace("Cookie",
                        ("sessionid=" + sessionId_ + "; csrftoken=" + csrfToken_).toStdString());
    }
    const QString csrf = csrfOverride_.value_or(csrfToken_);
    if (!csrf.isEmpty()) {
        headers.emplace("X-CSRFToken", csrf.toStdString());
    }
    headers.emplace("referer", "http://127.0.0.1/");
    http_->set_default_headers(headers);
}

// A body that is not a JSON object gives an empty object holding only "http_status", so readers of
// "response" then get empty strings.
QJsonObject PlatformClient::parse(const std::string& body, int status) {
    QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    answer.insert("http_status", status);
    return answer;
}

QJsonObject PlatformClient::login(const QString& email, const QString& password) {
    applyHeaders();
    const QJsonObject body{
        {"email", email}, {"password", password}, {"role", 2}, {"oldPassword", ""}};
    const auto result = http_->Post("/account/auth_user",
                                    QJsonDocument(body).toJson().toStdString(), "application/json");
    if (!result) {
        return {};
    }
    // Each pattern needs a ';' after the value, e.g. "sessionid=abc; Path=/" yields "abc". Both
    // are tried on every Set-Cookie header. Values are only overwritten, so a login without
    // cookies keeps the earlier ones.
    static const QRegularExpression csrf("csrftoken=(.+?);");
    static const QRegularExpression session("sessionid=(.+?);");
    const auto [first, last] = result->headers.equal_range("Set-Cookie");
    for (auto it = first; it != last; ++it) {
        const QString cookie = QString::fromStdString(it->second);
        if (const auto match = csrf.match(cookie); match.hasMatch()) {
            csrfToken_ = match.captured(1);
        }
        if (const auto match = session.match(cookie); match.hasMatch()) {
            sessionId_ = match.captured(1);
        }
    }
    return parse(result->body, result->status);
}

QJsonObject PlatformClient::get(const std::string& path,
                                const std::vector<std::pair<std::string, std::string>>& query) {
    applyHeaders();
    httplib::Params params;
    for (const auto& [key, value] : query) {
        params.emplace(key, value);
    }
    // Headers left empty here, so only the defaults from applyHeaders are sent.
    const auto result = http_->Get(path.c_str(), params, httplib::Headers{});
    return result ? parse(result->body, result->status) : QJsonObject{};
}

QJsonObject PlatformClient::postJson(const std::string& path, const QJsonObject& body) {
    applyHeaders();
    const auto result =
        http_->Post(path.c_str(), QJsonDocument(body).toJson().toStdString(), "application/json");
    return result ? parse(result->body, result->status) : QJsonObject{};
}

QJsonObject PlatformClient::postMultipart(const std::string& path,
                                          const std::vector<httplib::MultipartFormData>& parts) {
    applyHeaders();
    const auto result = http_->Post(path.c_str(), parts);
    return result ? parse(result->body, result->status) : QJsonObject{};
}

RawAnswer PlatformClient::getRaw(const std::string& path) {
    applyHeaders();
    const auto result = http_->Get(path.c_str());
    if (!result) {
        return {};
    }
    return {result->status, result->body, result->get_header_value("Content-Type")};
}

// Reads the time as UTC; "+00:00" is literal text in the format.
std::string PlatformClient::lastDate(qint64 msSinceEpoch) {
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC)
        .toString("yyyy-MM-dd HH:mm:ss '+00:00'")
        .toStdString();
}

RawAnswer PlatformClient::postRaw(const std::string& path, const std::string& body,
                                  const std::string& contentType) {
    applyHeaders();
    const auto result = http_->Post(path, body, contentType);
    if (!result) {
        return {};
    }
    return {result->status, result->body, result->get_header_value("Content-Type")};
}

} // namespace cutivo::platform::testing
