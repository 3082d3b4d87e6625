/*
 * Serves a signed-in doctor's practice data as JSON envelopes. install registers two session-only
 * GET routes, and their handlers read from the server's store. Referral connections first pass
 * AccountEndpoints::checkUserId and are filtered by "last_date". Templates are listed in full, and
 * deleted ones are skipped.
 */
#include "PracticeEndpoints.h"

#include <QJsonArray>
#include <httplib.h>

#include "AccountEndpoints.h"
#include "Envelope.h"
#include "PlatformServer.h"
#include "RequestContext.h"
#include "WireRecord.h"

namespace cutivo::platform {

PracticeEndpoints::PracticeEndpoints(PlatformServer& server)
    : server_(server) {}

void PracticeEndpoints::install() {
    using A = PlatformServer::Access;
    server_.route("GET", "network/referral_connections", A::Session,
                  [this](RequestContext& c, httplib::Response&) { return referralConnections(c); });
    server_.route("GET", "settings/v1/templates", A::Session,
                  [this](RequestContext& c, httplib::Response&) { return templates(c); });
}

QJsonObject PracticeEndpoints::referralConnections(RequestContext& context) {
    if (auto refusal = AccountEndpoints::checkUserId(context)) {
        return *refusal;
    }
    // An absent "last_date" gives 0, so every connection is listed; only a date that is present
    // but unreadable is refused.
    const std::optional<qint64> since = context.lastDate();
    if (!since) {
        return Envelope::failure("last_date is not a valid date");
    }
    QJsonArray connections;
    for (const Connection& connection :
         server_.store().connectionsOf(context.doctorSsid(), *since)) {
        // doctor_a is always the caller, since connectionsOf lists connections seen from that
        // doctor; the date uses the connection format, not the ISO format of records.
        connections.append(
            QJsonObject{{"doctor_a", context.doctorSsid()},
                        {"doctor_b", connection.doctorB},
                        {"status", connection.status},
                        {"last_modified", WireRecord::connectionDate(connection.lastModifiedMs)}});
    }
    return Envelope::success(connections);
}

QJsonObject PracticeEndpoints::templates(RequestContext& context) {
    QJsonArray templates;
    // A sinceMs of 0 takes every template changed after 1970, so the whole set goes out on each
    // call, with deleted ones dropped rather than reported.
    for (const StoredRecord& record :
         server_.store().listForParent(kind::diagnosisTemplate, context.doctorSsid(), 0)) {
        if (!record.deleted) {
            templates.append(WireRecord::toWire(record));
        }
    }
    return Envelope::success(QJsonObject{{"templates", templates}});
}

} // namespace cutivo::platform
