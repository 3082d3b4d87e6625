/*
 * Serves the "account/..." routes of the platform server: sign-in and sign-out, lookups of doctors
 * and patients by e-mail, incremental lists of doctors and patients, updates of the doctor's own
 * record, patient uploads and a patient search. install registers each handler on PlatformServer
 * with its access level, and every handler turns a RequestContext into an Envelope answer. Data
 * comes from the server's store. A doctor sees other doctors only through a stored connection in
 * either direction, and sees patients only through the grants the store holds for that doctor.
 * Login opens a session in the server's registry and sets the two cookies that later requests are
 * checked against.
 */
#include "AccountEndpoints.h"

#include <QJsonDocument>
#include <httplib.h>

#include "Envelope.h"
#include "PasswordHasher.h"
#include "PlatformServer.h"
#include "RequestContext.h"
#include "WireRecord.h"
#include "log/Log.h"

namespace cutivo::platform {

namespace {

// Role an account needs in order to sign in here and to be found by getDoctorByEmail.
constexpr int kDoctorRole = 2;
const QString kBadDate = QStringLiteral("last_date is not a valid date");

// Answer to an upload: the record's ssid, plus its e-mail as "username" when the record has one.
QJsonObject uploadAnswer(const StoredRecord& user) {
    QJsonObject object;
    const QString email = user.fields.value("email").toString();
    if (!email.isEmpty()) {
        object.insert("username", email);
    }
    return Envelope::success(object, user.ssid);
}

// Exact mode needs one value equal to the word, ignoring case; otherwise a case-insensitive
// substring is enough. With no values, nothing matches.
bool wordMatches(const QString& word, const QStringList& values, bool exact) {
    for (const QString& value : values) {
        if (exact ? value.compare(word, Qt::CaseInsensitive) == 0
                  : value.contains(word, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

} // namespace

AccountEndpoints::AccountEndpoints(PlatformServer& server)
    : server_(server) {}

void AccountEndpoints::install() {
    dummyHash(); // made now, so that the first unknown e-mail costs no more than the others
    using A = PlatformServer::Access;
    // Handlers that need the Response for cookies or a status code receive it; the others ignore
    // it.
    server_.route(
        "POST", "account/auth_user", A::Public,
        [this](RequestContext& c, httplib::Response& r) { return login(c, r); }, "Login");
    server_.route("GET", "account/logout", A::Public,
                  [this](RequestContext& c, httplib::Response& r) { return logout(c, r); });
    server_.route(
        "POST", "account/get_doctor", A::Session,
        [this](RequestContext& c, httplib::Response&) { return getDoctorByEmail(c); }, "Lookup");
    server_.route(
        "POST", "account/get_patient", A::Session,
        [this](RequestContext& c, httplib::Response&) { return getPatientByEmail(c); }, "Lookup");
    server_.route("GET", "account/doctor", A::Session,
                  [this](RequestContext& c, httplib::Response&) { return listDoctors(c); });
    server_.route(
        "POST", "account/doctor", A::Session,
        [this](RequestContext& c, httplib::Response&) { return postDoctor(c); }, kind::doctor);
    server_.route("GET", "account/patient/search", A::Session,
                  [this](RequestContext& c, httplib::Response&) { return searchPatients(c); });
    server_.route("GET", "account/patient", A::Session,
                  [this](RequestContext& c, httplib::Response&) { return listPatients(c); });
    server_.route(
        "POST", "account/patient", A::Session,
        [this](RequestContext& c, httplib::Response&) { return postPatient(c); }, kind::patient);
}

// Only a present "user_id" is compared, so a call that omits it passes.
std::optional<QJsonObject> AccountEndpoints::checkUserId(const RequestContext& context) {
    if (context.has("user_id") && context.id("user_id") != context.doctorSsid()) {
        return Envelope::failure("user_id does not match the signed-in account");
    }
    return std::nullopt;
}

// A missing "total_body" field reads as true.
QJsonObject AccountEndpoints::doctorWire(const StoredRecord& doctor) {
    QJsonObject wire = WireRecord::toWire(doctor);
    wire.insert("total_body", doctor.fields.value("total_body").toBool(true));
    return wire;
}

// Copies only those listed keys that the full wire form holds, so the e-mail and every other field
// stay out.
QJsonObject AccountEndpoints::publicDoctorWire(const StoredRecord& doctor) {
    static const char* const kPublicKeys[] = {"ssid",       "sync_uuid",  "last_modified",
                                              "is_deleted", "first_name", "last_name",
                                              "clinic",     "specialty"};
    const QJsonObject full = WireRecord::toWire(doctor);
    QJsonObject wire;
    for (const char* key : kPublicKeys) {
        if (full.contains(key)) {
            wire.insert(key, full.value(key));
        }
    }
    return wire;
}

// Any stored connection status counts, in either direction. Referrals in ArchiveEndpoints are
// stricter and need status 1 from the referring doctor.
bool AccountEndpoints::connected(qint64 doctorA, qint64 doctorB) {
    return server_.store().connectionStatus(doctorA, doctorB).has_value() ||
           server_.store().connectionStatus(doctorB, doctorA).has_value();
}

std::optional<QJsonObject> AccountEndpoints::doctorAsSeenBy(qint64 viewerSsid,
                                                            const StoredRecord& doctor) {
    // The own-record check comes first, so doctors always see their full record without needing a
    // connection to themselves.
    if (doctor.ssid == viewerSsid) {
        return doctorWire(doctor);
    }
    if (connected(viewerSsid, doctor.ssid)) {
        return publicDoctorWire(doctor);
    }
    return std::nullopt;
}

// The patient's wire form, with the viewing doctor's grant level as "permission", or -1 when the
// store has no grant for this pair.
QJsonObject AccountEndpoints::patientWire(qint64 doctorSsid, const StoredRecord& patient) {
    QJsonObject wire = WireRecord::toWire(patient);
    wire.insert("permission", server_.store().permission(doctorSsid, patient.ssid).value_or(-1));
    return wire;
}

const QString& AccountEndpoints::dummyHash() {
    // Verified against when the e-mail is unknown, so that such a refusal costs as much time as
    // a wrong password.
    static const QString hash = PasswordHasher::hash(SessionRegistry::newToken(16));
    return hash;
}

QJsonObject AccountEndpoints::login(RequestContext& context, httplib::Response& response) {
    const QString email = context.text("email").trimmed();
    const QString address = QString::fromStdString(context.request().remote_addr);
    // The throttle is asked before any lookup, keyed by both the e-mail and the caller's address.
    // Its wait goes into Retry-After as is and is rounded up to whole minutes for the message: 61
    // gives (61 + 59) / 60 = 2.
    if (const std::optional<qint64> wait = server_.loginThrottle().blockedFor(email, address)) {
        LOG_INFO("login refused: too many failed attempts");
        response.status = 429;
        response.set_header("Retry-After", std::to_string(*wait));
        return Envelope::failure(QStringLiteral("Too many failed sign-in attempts. Please try "
                                                "again in %1 minutes.")
                                     .arg((*wait + 59) / 60),
                                 true, QJsonObject{{"error", "too_many_attempts"}});
    }
    // An empty e-mail is never looked up. Verification still runs, against dummyHash when no
    // account is found, so unknown and known e-mails cost similar time.
    const std::optional<Account> account =
        email.isEmpty() ? std::nullopt : server_.store().accountByEmail(email);
    const QString password = context.text("password");
    const bool verified =
        PasswordHasher::verify(password, account ? account->passwordHash : dummyHash());
    // An unknown e-mail and a wrong password both count as a failure for the throttle and get the
    // same message.
    if (!account || !verified) {
        server_.loginThrottle().recordFailure(email, address);
        LOG_INFO("login refused");
        return Envelope::failure("Invalid email or password");
    }
    // A stored hash in an older form is replaced by a fresh one while the plain password is at
    // hand. A failed rewrite is only logged, and the sign-in goes on.
    server_.loginThrottle().recordSuccess(email);
    if (PasswordHasher::needsUpgrade(account->passwordHash) &&
        !server_.store().setPasswordHash(account->ssid, PasswordHasher::hash(password))) {
        LOG_WARNING("could not upgrade the password hash of account {}", account->ssid);
    }
    // The account must have the doctor role, and the request's "role" (doctor when absent) must
    // name the same role. For example, an account with role 2 that sends role 1 is refused.
    if (account->role != context.id("role", kDoctorRole) || account->role != kDoctorRole) {
        return Envelope::failure("This account cannot sign in here");
    }
    // The doctor record is looked up by the account's ssid.
    const std::optional<StoredRecord> doctor = server_.store().find(account->ssid);
    if (!doctor) {
        return Envelope::failure("Account record missing");
    }
    Session session;
    // open fills in session, whose csrfToken goes into the first cookie. An empty id means no
    // session was made.
    const QString sessionId = server_.sessions().open(account->ssid, &session);
    if (sessionId.isEmpty()) {
        return Envelope::failure("Could not start a session");
    }
    // The client takes the token from this header with "csrftoken=(.+?);", so it comes first
    // and always has attributes after it.
    response.set_header(
        "Set-Cookie", ("csrftoken=" + session.csrfToken + "; Path=/; SameSite=Lax").toStdString());
    response.set_header(
        "Set-Cookie",
        ("sessionid=" + sessionId + "; Path=/; HttpOnly; SameSite=Lax").toStdString());
    LOG_INFO("doctor {} signed in", account->ssid);
    return Envelope::success(doctorWire(*doctor), doctor->ssid, "Login successful");
}

QJsonObject AccountEndpoints::logout(RequestContext& context, httplib::Response& response) {
    const QString sessionId = PlatformServer::sessionIdOf(context.request());
    const std::optional<Session> session = server_.sessions().find(sessionId);
    // The CSRF header is checked only when the cookie names a live session. Without one, the close
    // and the cookie clearing still go ahead and the answer is success.
    if (session && !session->csrfMatches(PlatformServer::csrfHeaderOf(context.request()))) {
        return Envelope::csrfRejected();
    }
    server_.sessions().close(sessionId);
    // Max-Age=0 makes the browser drop both cookies.
    response.set_header("Set-Cookie", "sessionid=; Path=/; Max-Age=0");
    response.set_header("Set-Cookie", "csrftoken=; Path=/; Max-Age=0");
    return Envelope::success(QJsonValue::Null, -1, "Logged out");
}

QJsonObject AccountEndpoints::getDoctorByEmail(RequestContext& context) {
    // A bad last_date is refused before any lookup.
    const std::optional<qint64> since = context.lastDate();
    if (!since) {
        return Envelope::failure(kBadDate);
    }
    const std::optional<Account> account = server_.store().accountByEmail(context.text("email"));
    // Only accounts with the doctor role are resolved to a record; any other role reads as not
    // found.
    const std::optional<StoredRecord> doctor = account && account->role == kDoctorRole
                                                   ? server_.store().find(account->ssid)
                                                   : std::nullopt;
    // Doctors the caller has no connection with are not found, whether they exist or not.
    const std::optional<QJsonObject> wire =
        doctor ? doctorAsSeenBy(context.doctorSsid(), *doctor) : std::nullopt;
    if (!wire) {
        return Envelope::failure("Doctor not found");
    }
    // An unchanged doctor is still found: the answer carries the ssid with null data. With
    // last_modified 1000 and last_date 1000 the data is null; with last_date 999 it is the wire
    // record.
    const QJsonValue object =
        doctor->lastModifiedMs > *since ? QJsonValue(*wire) : QJsonValue::Null;
    return Envelope::success(object, doctor->ssid);
}

QJsonObject AccountEndpoints::getPatientByEmail(RequestContext& context) {
    const std::optional<qint64> since = context.lastDate();
    if (!since) {
        return Envelope::failure(kBadDate);
    }
    const QString email = context.text("email");
    // Searches only among patients granted to the caller, comparing e-mails while ignoring case;
    // the first match in grant order wins. An empty e-mail never matches.
    for (const PatientGrant& grant : server_.store().grantsOf(context.doctorSsid())) {
        const std::optional<StoredRecord> patient = server_.store().find(grant.patientSsid);
        if (patient && !email.isEmpty() &&
            patient->fields.value("email").toString().compare(email, Qt::CaseInsensitive) == 0) {
            // Same rule as for doctors: the data is null when the record has not changed since
            // last_date.
            const QJsonValue object = patient->lastModifiedMs > *since
                                          ? QJsonValue(patientWire(context.doctorSsid(), *patient))
                                          : QJsonValue::Null;
            return Envelope::success(object, patient->ssid);
        }
    }
    return Envelope::failure("Patient not found");
}

std::optional<QJsonArray> AccountEndpoints::selectUsers(RequestContext& context,
                                                        const std::vector<StoredRecord>& candidates,
                                                        QString* error) {
    // Maps each requested ssid to the change time the client sent for it.
    std::map<qint64, qint64> listed; // ssid -> changed after
    if (context.has("ssids")) {
        const QJsonValue value = context.value("ssids");
        // "ssids" may come as a JSON array or as text holding one. Text that is not an array gives
        // no entries.
        const QJsonArray entries = value.isArray()
                                       ? value.toArray()
                                       : QJsonDocument::fromJson(value.toString().toUtf8()).array();
        for (const QJsonValue& entry : entries) {
            const QJsonObject item = entry.toObject();
            // An entry without a numeric ssid is keyed -1. An unreadable last_modified becomes 0,
            // so that record is sent whenever its change time is above 0.
            const qint64 ssid = qint64(item.value("ssid").toDouble(-1));
            listed[ssid] =
                WireRecord::parseQueryDate(item.value("last_modified").toString()).value_or(0);
        }
    }
    // last_date must be valid even when "ssids" decides the selection.
    const std::optional<qint64> since = context.lastDate();
    if (!since) {
        *error = kBadDate;
        return std::nullopt;
    }
    QJsonArray users;
    for (const StoredRecord& user : candidates) {
        // With "ssids", only listed candidates newer than their own listed time are sent, and
        // last_date is not compared. Without it, every candidate changed after last_date is sent.
        // For example, ssids [{ssid 7, last_modified t}] returns record 7 only if it changed after
        // t, and no other record.
        const bool wanted = context.has("ssids") ? listed.contains(user.ssid) &&
                                                       user.lastModifiedMs > listed[user.ssid]
                                                 : user.lastModifiedMs > *since;
        if (!wanted) {
            continue;
        }
        // Non-doctor candidates get the patient form. Doctors pass through doctorAsSeenBy, which
        // drops unconnected ones without an error.
        if (user.kind != kind::doctor) {
            users.append(patientWire(context.doctorSsid(), user));
        } else if (auto wire = doctorAsSeenBy(context.doctorSsid(), user)) {
            users.append(*wire);
        }
    }
    return users;
}

QJsonObject AccountEndpoints::listDoctors(RequestContext& context) {
    if (auto refusal = checkUserId(context)) {
        return *refusal;
    }
    QString error;
    // Every doctor is a candidate; visibility is settled for each record in selectUsers.
    const std::optional<QJsonArray> doctors =
        selectUsers(context, server_.store().listOfKind(kind::doctor, 0), &error);
    return doctors ? Envelope::success(*doctors) : Envelope::failure(error);
}

QJsonObject AccountEndpoints::listPatients(RequestContext& context) {
    if (auto refusal = checkUserId(context)) {
        return *refusal;
    }
    std::vector<StoredRecord> patients;
    // Candidates are the caller's granted patients whose records still exist, in grant order.
    for (const PatientGrant& grant : server_.store().grantsOf(context.doctorSsid())) {
        if (auto patient = server_.store().find(grant.patientSsid)) {
            patients.push_back(*patient);
        }
    }
    QString error;
    const std::optional<QJsonArray> selected = selectUsers(context, patients, &error);
    return selected ? Envelope::success(*selected) : Envelope::failure(error);
}

QJsonObject AccountEndpoints::postDoctor(RequestContext& context) {
    if (auto refusal = checkUserId(context)) {
        return *refusal;
    }
    // An absent ssid, 0 or a negative ssid means the caller's own record; any other ssid is
    // refused.
    const qint64 ssid = context.id("ssid");
    if (ssid > 0 && ssid != context.doctorSsid()) {
        return Envelope::failure("Only the signed-in doctor's own record can be changed", true);
    }
    std::optional<StoredRecord> doctor = server_.store().find(context.doctorSsid());
    if (!doctor) {
        return Envelope::failure("Account record missing");
    }
    const QString email = doctor->fields.value("email").toString();
    // Uploaded fields overwrite the stored ones key by key, and fields the upload omits are kept.
    QJsonObject fields = WireRecord::fieldsFromUpload(kind::doctor, context.body());
    fields.insert("email", email); // the login name changes only on the platform
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        doctor->fields.insert(it.key(), it.value());
    }
    if (!server_.store().update(*doctor)) {
        return Envelope::failure("Could not register user's information");
    }
    return uploadAnswer(*doctor);
}

QJsonObject AccountEndpoints::postPatient(RequestContext& context) {
    if (auto refusal = checkUserId(context)) {
        return *refusal;
    }
    // A positive ssid updates an existing patient visible to the caller and keeps its owner
    // (parentSsid). Otherwise a new patient is uploaded with the caller as owner.
    const qint64 doctor = context.doctorSsid();
    const qint64 ssid = context.id("ssid");
    qint64 owner = doctor;
    if (ssid > 0) {
        const std::optional<StoredRecord> patient = server_.records().visiblePatient(doctor, ssid);
        if (!patient) {
            return Envelope::failure(QStringLiteral("Patient %1 not found").arg(ssid));
        }
        owner = patient->parentSsid;
    }
    const UploadResult result =
        server_.records().upload(context, kind::patient, owner, -1,
                                 WireRecord::fieldsFromUpload(kind::patient, context.body()));
    if (!result.record) {
        return Envelope::failure(result.error);
    }
    // A doctor without a grant for the stored patient gets permission 0. An existing grant is left
    // as it is.
    if (!server_.store().permission(doctor, result.record->ssid)) {
        server_.store().grant(doctor, result.record->ssid, 0);
    }
    return uploadAnswer(*result.record);
}

QJsonObject AccountEndpoints::searchPatients(RequestContext& context) {
    // An empty q returns an empty list. fields=healthNo limits matching to the health number.
    // exact=1 treats the whole q as one word that must equal a value; otherwise each
    // space-separated word must occur in at least one value. For example, "ann smi" matches first
    // name Anna and last name Smith, while exact "ann" matches neither.
    const QString keyword = context.text("q").trimmed();
    const bool healthNumberOnly = context.text("fields") == "healthNo";
    const bool exact = context.text("exact") == "1";
    const QStringList words = exact ? QStringList{keyword} : keyword.split(' ', Qt::SkipEmptyParts);
    QJsonArray found;
    for (const PatientGrant& grant : server_.store().grantsOf(context.doctorSsid())) {
        const std::optional<StoredRecord> patient = server_.store().find(grant.patientSsid);
        // Deleted patients and grants with a negative permission are left out.
        if (keyword.isEmpty() || !patient || patient->deleted || grant.permission < 0) {
            continue;
        }
        const QJsonObject& f = patient->fields;
        const QStringList values =
            healthNumberOnly
                ? QStringList{f.value("health_no").toString()}
                : QStringList{f.value("first_name").toString(), f.value("last_name").toString(),
                              f.value("email").toString(), f.value("health_no").toString()};
        const bool matches = std::all_of(words.begin(), words.end(), [&](const QString& word) {
            return wordMatches(word, values, exact);
        });
        if (matches) {
            found.append(patientWire(context.doctorSsid(), *patient));
        }
    }
    return Envelope::success(found);
}

} // namespace cutivo::platform
