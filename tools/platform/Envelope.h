#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace httplib {
struct Response;
}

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
    static void write(httplib::Response& response, const QJsonObject& envelope, int status = 200);
};

} // namespace cutivo::platform
