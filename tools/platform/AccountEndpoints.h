#pragma once

#include <optional>

#include <QJsonArray>
#include <QJsonObject>

#include "PlatformStore.h"

namespace httplib {
struct Response;
}

namespace cutivo::platform {

class PlatformServer;
class RequestContext;

// "account/...": login and logout, the doctor's own record, other doctors, the doctor's
// patients and the patient search.
class AccountEndpoints {
public:
    explicit AccountEndpoints(PlatformServer& server);
    void install();

    // A refusal when the call names another account in "user_id" than the signed-in one.
    static std::optional<QJsonObject> checkUserId(const RequestContext& context);
    // The wire form of a doctor, with "total_body".
    static QJsonObject doctorWire(const StoredRecord& doctor);

private:
    QJsonObject login(RequestContext& context, httplib::Response& response);
    QJsonObject logout(RequestContext& context, httplib::Response& response);
    QJsonObject getDoctorByEmail(RequestContext& context);
    QJsonObject getPatientByEmail(RequestContext& context);
    QJsonObject listDoctors(RequestContext& context);
    QJsonObject listPatients(RequestContext& context);
    QJsonObject postDoctor(RequestContext& context);
    QJsonObject postPatient(RequestContext& context);
    QJsonObject searchPatients(RequestContext& context);

    QJsonObject patientWire(qint64 doctorSsid, const StoredRecord& patient);
    // Another doctor's public profile: name, clinic, specialty and the record's bookkeeping.
    static QJsonObject publicDoctorWire(const StoredRecord& doctor);
    bool connected(qint64 doctorA, qint64 doctorB);
    // The viewer's own record in full, a connected doctor's public profile, else nothing.
    std::optional<QJsonObject> doctorAsSeenBy(qint64 viewerSsid, const StoredRecord& doctor);
    static const QString& dummyHash();
    // Records of the listed "ssids" entries, or those changed after "last_date".
    std::optional<QJsonArray> selectUsers(RequestContext& context,
                                          const std::vector<StoredRecord>& candidates,
                                          QString* error);

    PlatformServer& server_;
};

} // namespace cutivo::platform
