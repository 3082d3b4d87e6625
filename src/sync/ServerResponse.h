#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace cutivo {

// The status record of a platform answer.
struct ServerResponse {
    QString result;
    QString message;
    bool showMessage = false;
    qint64 ssid = -1;
    // "server_time": when the platform read what it answers, by its clock; invalid if absent.
    QDateTime serverTime;

    bool isSuccess() const { return result == QLatin1String("success"); }
    // From an answer that carries a "response" key; none otherwise.
    static std::optional<ServerResponse> fromAnswer(const QJsonObject& answer);
};

} // namespace cutivo
