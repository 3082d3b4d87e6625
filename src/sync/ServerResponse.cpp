/*
 * Reads the "response" status record of a platform answer into a ServerResponse, accepting loosely
 * typed fields: a flag as bool or number, and the id as number or string.
 */
#include "sync/ServerResponse.h"

#include "sync/WireMapping.h"

namespace cutivo {

std::optional<ServerResponse> ServerResponse::fromAnswer(const QJsonObject& answer) {
    if (!answer.value(QStringLiteral("response")).isObject()) {
        return std::nullopt;
    }
    const QJsonObject record = answer.value(QStringLiteral("response")).toObject();
    ServerResponse response;
    response.result = record.value(QStringLiteral("result")).toString();
    response.message = record.value(QStringLiteral("message")).toString();
    const QJsonValue show = record.value(QStringLiteral("show_message"));
    // A bool is taken as it is and a number counts when it is non-zero. A string or a missing key
    // reads as 0 and gives false; for example, 1 gives true but "1" gives false.
    response.showMessage = show.isBool() ? show.toBool() : show.toDouble() != 0.0;
    const QJsonValue ssid = record.value(QStringLiteral("ssid"));
    // A number or a numeric string both work: 42 and "42" give 42. A string that is not a number
    // gives 0, and a missing or other-typed value keeps -1.
    if (ssid.isDouble()) {
        response.ssid = static_cast<qint64>(ssid.toDouble());
    } else if (ssid.isString()) {
        response.ssid = ssid.toString().toLongLong();
    }
    response.serverTime = WireMapping::readDate(record.value(QStringLiteral("server_time")));
    return response;
}

} // namespace cutivo
