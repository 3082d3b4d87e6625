#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QJsonObject>
#include <QString>

namespace httplib {
class Client;
struct MultipartFormData;
} // namespace httplib

namespace cutivo::platform::testing {

struct RawAnswer {
    int status = 0;
    std::string body;
    std::string contentType;
};

// A plain HTTP client that keeps the platform's cookies and sends "X-CSRFToken", as the
// desktop client does.
class PlatformClient {
public:
    explicit PlatformClient(int port);
    ~PlatformClient();

    QJsonObject login(const QString& email, const QString& password);
    QJsonObject get(const std::string& path,
                    const std::vector<std::pair<std::string, std::string>>& query = {});
    QJsonObject postJson(const std::string& path, const QJsonObject& body);
    QJsonObject postMultipart(const std::string& path,
                              const std::vector<httplib::MultipartFormData>& parts);
    RawAnswer getRaw(const std::string& path);

    const QString& csrfToken() const { return csrfToken_; }
    const QString& sessionId() const { return sessionId_; }
    // Sends this header value instead of the token received at login (empty text: none).
    void overrideCsrfHeader(std::optional<QString> value) { csrfOverride_ = std::move(value); }
    void forgetCookies();
    // Reuses one connection for the following requests, as the desktop client does.
    void keepConnectionOpen();
    // Sends these cookies from now on, as a client holding an earlier session would.
    void useSession(const QString& sessionId, const QString& csrfToken) {
        sessionId_ = sessionId;
        csrfToken_ = csrfToken;
    }
    // A POST with this exact body and content type.
    RawAnswer postRaw(const std::string& path, const std::string& body,
                      const std::string& contentType);

    // "last_date" as the desktop sends it: "yyyy-MM-dd HH:mm:ss +00:00" in UTC.
    static std::string lastDate(qint64 msSinceEpoch);

private:
    void applyHeaders();
    static QJsonObject parse(const std::string& body, int status);

    std::unique_ptr<httplib::Client> http_;
    QString csrfToken_;
    QString sessionId_;
    std::optional<QString> csrfOverride_;
};

} // namespace cutivo::platform::testing
