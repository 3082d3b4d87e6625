#include "Envelope.h"

#include <QJsonDocument>
#include <httplib.h>

namespace cutivo::platform {

namespace {
QJsonObject envelope(const QString& result, const QString& message, bool showMessage, qint64 ssid,
                     const QJsonValue& object) {
    return QJsonObject{{"response", QJsonObject{{"result", result},
                                                {"message", message},
                                                {"show_message", showMessage},
                                                {"ssid", ssid}}},
                       {"object", object}};
}
} // namespace

QJsonObject Envelope::success(const QJsonValue& object, qint64 ssid, const QString& message) {
    return envelope(QStringLiteral("success"), message, false, ssid, object);
}

QJsonObject Envelope::failure(const QString& message, bool showMessage, const QJsonValue& object) {
    return envelope(QStringLiteral("failure"), message, showMessage, -1, object);
}

QJsonObject Envelope::loginFirst() {
    return failure(QStringLiteral("please login first"));
}

QJsonObject Envelope::csrfRejected() {
    return failure(QStringLiteral("CSRF verification failed"), false,
                   QJsonObject{{"error", "csrf"}});
}

void Envelope::write(httplib::Response& response, const QJsonObject& envelope, int status) {
    response.status = status;
    response.set_content(QJsonDocument(envelope).toJson(QJsonDocument::Compact).toStdString(),
                         "application/json");
}

} // namespace cutivo::platform
