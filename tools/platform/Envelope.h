#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace cutivo::platform {

// The answer form of every API call: {"response": {"result", "message", "show_message", "ssid"},
// "object": payload or null}.
class Envelope {
public:
    static QJsonObject success(const QJsonValue& object, qint64 ssid = -1,
                               const QString& message = QStringLiteral("Success"));
    static QJsonObject failure(const QString& message, bool showMessage = false,
                               const QJsonValue& object = QJsonValue::Null);
    // No valid session cookie.
    static QJsonObject loginFirst();
    // The "X-CSRFToken" header does not match the session's token.
    static QJsonObject csrfRejected();

    // Refusals are answered with status 200 as well, so that the client reads the envelope.
    // The body is sent as it is: the HTTP library would otherwise pick brotli at its highest
    // quality, which costs a millisecond and more per answer on the platform.
    static void write(httplib::Response& response, const QJsonObject& envelope, int status = 200);
    // Deflates a written answer at a fast level when the request accepts it (answers of a few
    // bytes stay as they are).
    static void compressFor(const httplib::Request& request, httplib::Response& response);
    // The request's Accept-Encoding names "deflate" without refusing it (q=0).
    static bool acceptsDeflate(const std::string& acceptEncoding);
};

} // namespace cutivo::platform
