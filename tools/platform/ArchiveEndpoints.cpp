/*
 * Serves the "archive/..." routes: incremental pulls of a patient's moles, checkups, images,
 * diagnoses and self-exams; uploads of each under its parent record; diagnosis attachments;
 * deletion; and the diagnosis-type search. Each of the upload handlers for moles, checkups,
 * images, diagnoses, attachments and self-exams first resolves its parent through parentFor.
 * parentFor applies the user_id check and the visibility rules of the server's records, and
 * uploadUnder then stores the fields under that parent with the parent's patient. Pictures go to
 * the media store, and only their stored path reaches the record. Diagnosis uploads add a report
 * token and, for a referral, share the patient and leave a pending diagnosis for the referred
 * doctor, all inside one store transaction.
 */
#include "ArchiveEndpoints.h"

#include <QJsonArray>
#include <QSet>
#include <httplib.h>

#include "AccountEndpoints.h"
#include "DiagnosisTypeCatalog.h"
#include "Envelope.h"
#include "PasswordHasher.h"
#include "PlatformServer.h"
#include "RequestContext.h"
#include "WireRecord.h"
#include "log/Log.h"

namespace cutivo::platform {

namespace {

// status_id that marks a diagnosis as a referral in referCase. kPendingStatus is the status of the
// diagnosis it creates for the referred doctor.
constexpr int kReferralStatus = 4;
constexpr int kPendingStatus = -1;
// Grant levels: a patient shared by a referral, and the owner level that checkPatientDeletion
// requires.
constexpr int kSharedPermission = 1;
constexpr int kOwnPermission = 0;
// The connection status that referCase accepts as connected.
constexpr int kAcceptedConnection = 1;

// The kinds deleteObject accepts. Doctors and diagnosis attachments cannot be deleted through it.
const QSet<QString> kDeletableKinds = {kind::patient, kind::mole,      kind::checkup,
                                       kind::image,   kind::diagnosis, kind::selfExam};

QJsonObject notAPicture() {
    return Envelope::failure("The uploaded file is not a JPEG or PNG picture", true);
}

} // namespace

ArchiveEndpoints::ArchiveEndpoints(PlatformServer& server)
    : server_(server) {}

void ArchiveEndpoints::install() {
    using A = PlatformServer::Access;
    // pull builds a handler that lists one kind for the patient named in "patient_id". post wraps
    // any member handler, so it also serves the GET routes of pullImages and searchDiagnosisTypes.
    auto pull = [this](const QString& kind) {
        return [this, kind](RequestContext& c, httplib::Response&) {
            return pullForPatient(server_, c, kind);
        };
    };
    auto post = [this](QJsonObject (ArchiveEndpoints::*handler)(RequestContext&)) {
        return
            [this, handler](RequestContext& c, httplib::Response&) { return (this->*handler)(c); };
    };
    server_.route("GET", "archive/mole", A::Session, pull(kind::mole));
    server_.route("POST", "archive/mole", A::Session, post(&ArchiveEndpoints::postMole),
                  kind::mole);
    server_.route("GET", "archive/checkup", A::Session, pull(kind::checkup));
    server_.route("POST", "archive/checkup", A::Session, post(&ArchiveEndpoints::postCheckup),
                  kind::checkup);
    server_.route("GET", "archive/image", A::Session, post(&ArchiveEndpoints::pullImages));
    server_.route("POST", "archive/image", A::Session, post(&ArchiveEndpoints::postImage),
                  kind::image);
    server_.route("GET", "archive/v2/diagnosis", A::Session, pull(kind::diagnosis));
    server_.route("POST", "archive/v2/diagnosis", A::Session,
                  post(&ArchiveEndpoints::postDiagnosis), kind::diagnosis);
    server_.route("POST", "archive/v2/diagnosis/files", A::Session,
                  post(&ArchiveEndpoints::postDiagnosisAttachment), "Attachment");
    server_.route("GET", "archive/selfExam", A::Session, pull(kind::selfExam));
    server_.route("POST", "archive/selfExam", A::Session, post(&ArchiveEndpoints::postSelfExam),
                  kind::selfExam);
    server_.route("POST", "archive/delete", A::Session, post(&ArchiveEndpoints::deleteObject),
                  "Delete");
    server_.route("GET", "archive/v1/app/diagnosis/types", A::Session,
                  post(&ArchiveEndpoints::searchDiagnosisTypes));
}

// Checks run in order: user_id, then that the patient is visible to the caller, then last_date. An
// empty filter keeps every record the store lists for that patient as changed after last_date.
QJsonObject ArchiveEndpoints::pullForPatient(PlatformServer& server, RequestContext& context,
                                             const QString& kind, const RecordFilter& filter) {
    if (auto refusal = AccountEndpoints::checkUserId(context)) {
        return *refusal;
    }
    const qint64 patientSsid = context.id("patient_id");
    if (!server.records().visiblePatient(context.doctorSsid(), patientSsid)) {
        return Envelope::failure(QStringLiteral("Patient %1 not found").arg(patientSsid));
    }
    const std::optional<qint64> since = context.lastDate();
    if (!since) {
        return Envelope::failure("last_date is not a valid date");
    }
    QJsonArray records;
    for (const StoredRecord& record : server.store().listForPatient(kind, patientSsid, *since)) {
        if (!filter || filter(record)) {
            records.append(WireRecord::toWire(record));
        }
    }
    return Envelope::success(records);
}

// Returns the visible, not deleted record of the given kind whose ssid is in the named request
// parameter. Otherwise it returns nothing and sets refusal to the answer to send, such as "<kind>
// <ssid> was deleted".
std::optional<StoredRecord> ArchiveEndpoints::parentFor(PlatformServer& server,
                                                        RequestContext& context,
                                                        const QString& parameter,
                                                        const QString& kind, QJsonObject* refusal) {
    if (auto userRefusal = AccountEndpoints::checkUserId(context)) {
        *refusal = *userRefusal;
        return std::nullopt;
    }
    const qint64 ssid = context.id(parameter);
    std::optional<StoredRecord> parent =
        server.records().visibleRecord(context.doctorSsid(), ssid, kind);
    if (!parent) {
        *refusal = Envelope::failure(QStringLiteral("%1 %2 not found").arg(kind).arg(ssid));
        return std::nullopt;
    }
    if (parent->deleted) {
        *refusal = Envelope::failure(QStringLiteral("%1 %2 was deleted").arg(kind).arg(ssid));
        return std::nullopt;
    }
    return parent;
}

// A missing file part is not an error: it returns true and leaves path unchanged, which is empty
// for every caller here. When a file is present, an empty path from the media store counts as a
// refusal, which callers answer with notAPicture.
bool ArchiveEndpoints::storePicture(PlatformServer& server, RequestContext& context,
                                    const char* part, const QString& folder, QString* path) {
    const httplib::MultipartFormData* file = context.file(part);
    if (file == nullptr) {
        return true;
    }
    *path = server.media().store(folder, QByteArray::fromStdString(file->content));
    return !path->isEmpty();
}

QJsonObject ArchiveEndpoints::uploadUnder(RequestContext& context, const QString& kind,
                                          const StoredRecord& parent, QJsonObject fields) {
    // Records hang under their parent but always carry the patient's ssid. A mole under patient 12
    // takes 12 from the parent itself; a checkup under that mole takes the mole's patientSsid,
    // also 12.
    const qint64 patientSsid = parent.kind == kind::patient ? parent.ssid : parent.patientSsid;
    const UploadResult result =
        server_.records().upload(context, kind, parent.ssid, patientSsid, fields);
    if (!result.record) {
        return Envelope::failure(result.error);
    }
    return Envelope::success(WireRecord::toWire(*result.record), result.record->ssid);
}

QJsonObject ArchiveEndpoints::postMole(RequestContext& context) {
    QJsonObject refusal;
    const auto patient = parentFor(server_, context, "patient_id", kind::patient, &refusal);
    if (!patient) {
        return refusal;
    }
    return uploadUnder(context, kind::mole, *patient,
                       WireRecord::fieldsFromUpload(kind::mole, context.body()));
}

QJsonObject ArchiveEndpoints::postCheckup(RequestContext& context) {
    QJsonObject refusal;
    const auto mole = parentFor(server_, context, "mole_id", kind::mole, &refusal);
    if (!mole) {
        return refusal;
    }
    return uploadUnder(context, kind::checkup, *mole,
                       WireRecord::fieldsFromUpload(kind::checkup, context.body()));
}

// Without image_type every image is listed. With it, only images whose "image_type" field equals
// it are listed, and a missing field reads as -1.
QJsonObject ArchiveEndpoints::pullImages(RequestContext& context) {
    if (!context.has("image_type")) {
        return pullForPatient(server_, context, kind::image);
    }
    const qint64 type = context.id("image_type");
    return pullForPatient(server_, context, kind::image, [type](const StoredRecord& image) {
        return qint64(image.fields.value("image_type").toDouble(-1)) == type;
    });
}

QJsonObject ArchiveEndpoints::postImage(RequestContext& context) {
    QJsonObject refusal;
    const auto checkup = parentFor(server_, context, "checkup_id", kind::checkup, &refusal);
    if (!checkup) {
        return refusal;
    }
    QString path;
    // The picture is optional here: an upload without "mole_image" adds no "image" field.
    if (!storePicture(server_, context, "mole_image", "images", &path)) {
        return notAPicture();
    }
    QJsonObject fields = WireRecord::fieldsFromUpload(kind::image, context.body());
    if (!path.isEmpty()) {
        fields.insert("image", path);
    }
    return uploadUnder(context, kind::image, *checkup, fields);
}

QJsonObject ArchiveEndpoints::postDiagnosis(RequestContext& context) {
    QJsonObject refusal;
    const auto checkup = parentFor(server_, context, "checkup_id", kind::checkup, &refusal);
    if (!checkup) {
        return refusal;
    }
    QJsonObject fields = WireRecord::fieldsFromUpload(kind::diagnosis, context.body());
    // A referring diagnosis is checked only when a positive id is given. It must be a visible,
    // undeleted diagnosis, and its resolved ssid is the value stored.
    if (context.id("parent_diagnosis_id") > 0) {
        const auto referring =
            parentFor(server_, context, "parent_diagnosis_id", kind::diagnosis, &refusal);
        if (!referring) {
            return refusal;
        }
        fields.insert("parent_diagnosis_id", referring->ssid);
    }
    // doctor_id defaults to the caller when the upload does not name one.
    if (!fields.contains("doctor_id")) {
        fields.insert("doctor_id", context.doctorSsid());
    }
    // The diagnosis, its report link and a referral's share are one transaction: a referral
    // that cannot be made leaves no diagnosis behind.
    UploadResult result;
    QString problem;
    server_.store().inTransaction([&] {
        result = server_.records().upload(context, kind::diagnosis, checkup->ssid,
                                          checkup->patientSsid, fields);
        if (!result.record) {
            problem = result.error;
            return false;
        }
        // The token and the referral are handled only when the stored record has no access_token
        // yet. A record that already carries one skips both.
        if (!result.record->fields.contains("access_token")) {
            if (!addReportToken(*result.record)) {
                problem = QStringLiteral("The diagnosis could not be stored");
                return false;
            }
            problem = referCase(context.doctorSsid(), *result.record);
        }
        // The lambda reports success only when no problem text was set by the upload, the token
        // step or referCase.
        return problem.isEmpty();
    });
    if (!problem.isEmpty()) {
        return Envelope::failure(problem, true);
    }
    return Envelope::success(WireRecord::toWire(*result.record), result.record->ssid);
}

// The token is written into the record's fields, and both the record update and
// store().addReportToken must succeed.
bool ArchiveEndpoints::addReportToken(StoredRecord& diagnosis) {
    const QString token = SessionRegistry::newToken(24);
    diagnosis.fields.insert("access_token", token);
    if (!server_.store().update(diagnosis) ||
        !server_.store().addReportToken(token, diagnosis.ssid)) {
        LOG_ERROR("could not store the report token of diagnosis {}", diagnosis.ssid);
        return false;
    }
    return true;
}

// A referral goes only to a doctor the referring doctor is connected with; it shares the
// patient with that doctor and leaves a pending diagnosis for them to answer. Empty text when
// done (or no referral), else the refusal.
QString ArchiveEndpoints::referCase(qint64 referringSsid, const StoredRecord& referral) {
    // A missing referred_doctor_id reads as -1 and a missing status as -99, so neither can start a
    // referral.
    const qint64 referred = qint64(referral.fields.value("referred_doctor_id").toDouble(-1));
    if (referral.fields.value("status_id").toInt(-99) != kReferralStatus || referred <= 0) {
        return {};
    }
    const std::optional<StoredRecord> doctor = server_.store().find(referred);
    // Only an accepted connection from the referring doctor to the referred one counts; the
    // opposite direction is not looked at.
    const bool connected =
        server_.store().connectionStatus(referringSsid, referred) == kAcceptedConnection;
    if (!doctor || doctor->kind != kind::doctor || !connected) {
        return QStringLiteral("A case can only be referred to a connected doctor");
    }
    // An existing grant of any level is kept; otherwise the patient is shared at level 1.
    if (!server_.store().permission(referred, referral.patientSsid)) {
        server_.store().grant(referred, referral.patientSsid, kSharedPermission);
        server_.store().touch(referral.patientSsid);
    }
    // The pending diagnosis sits under the same checkup and belongs to the referred doctor. It
    // points back to the referral through parent_diagnosis_id and copies its type.
    StoredRecord pending;
    pending.kind = kind::diagnosis;
    pending.parentSsid = referral.parentSsid;
    pending.patientSsid = referral.patientSsid;
    pending.uuid = SessionRegistry::newToken(16);
    pending.fields = QJsonObject{
        {"status_id", kPendingStatus},
        {"type", referral.fields.value("type")},
        {"date", WireRecord::isoDate(PlatformStore::nowMs())},
        {"doctor_id", referred},
        {"referred_doctor_id", referred},
        {"doctor", QStringLiteral("%1 %2").arg(doctor->fields.value("first_name").toString(),
                                               doctor->fields.value("last_name").toString())},
        {"parent_diagnosis_id", referral.ssid},
        {"notes", QString()},
        {"is_on_site", false}};
    // A non-positive result from insert means nothing was stored.
    if (server_.store().insert(pending) <= 0) {
        return QStringLiteral("The referral could not be stored");
    }
    return {};
}

QJsonObject ArchiveEndpoints::postDiagnosisAttachment(RequestContext& context) {
    QJsonObject refusal;
    const auto diagnosis = parentFor(server_, context, "diagnosis_id", kind::diagnosis, &refusal);
    if (!diagnosis) {
        return refusal;
    }
    QString path;
    if (!storePicture(server_, context, "attachment", "attachments", &path)) {
        return notAPicture();
    }
    // Unlike an image upload, an attachment must include a file.
    if (path.isEmpty()) {
        return Envelope::failure("The attachment is missing");
    }
    StoredRecord attachment;
    attachment.kind = kind::diagnosisAttachment;
    attachment.parentSsid = diagnosis->ssid;
    attachment.patientSsid = diagnosis->patientSsid;
    attachment.fields = QJsonObject{{"image", path}};
    if (server_.store().insert(attachment) <= 0) {
        return Envelope::failure("The attachment could not be stored");
    }
    // The stored path is returned both as "image" and as "url".
    return Envelope::success(QJsonObject{{"image", path}, {"url", path}}, attachment.ssid);
}

QJsonObject ArchiveEndpoints::postSelfExam(RequestContext& context) {
    QJsonObject refusal;
    const auto checkup = parentFor(server_, context, "checkup_id", kind::checkup, &refusal);
    if (!checkup) {
        return refusal;
    }
    return uploadUnder(context, kind::selfExam, *checkup,
                       WireRecord::fieldsFromUpload(kind::selfExam, context.body()));
}

// Deleting a patient needs the caller to re-enter their sign-in: the username must equal the
// e-mail on their doctor record, ignoring case, and the password must verify against that account.
// After that, the caller's grant must be exactly the owner level; a shared grant or no grant is
// refused.
std::optional<QJsonObject> ArchiveEndpoints::checkPatientDeletion(RequestContext& context,
                                                                  const StoredRecord& patient) {
    const std::optional<StoredRecord> doctor = server_.store().find(context.doctorSsid());
    const QString email = doctor ? doctor->fields.value("email").toString() : QString();
    const std::optional<Account> account = server_.store().accountByEmail(email);
    const bool confirmed =
        account && context.text("username").trimmed().compare(email, Qt::CaseInsensitive) == 0 &&
        PasswordHasher::verify(context.text("password"), account->passwordHash);
    if (!confirmed) {
        return Envelope::failure("Your username and password are needed to delete a patient", true);
    }
    if (server_.store().permission(context.doctorSsid(), patient.ssid) != kOwnPermission) {
        return Envelope::failure("Only the patient's own doctor can delete the patient", true);
    }
    return std::nullopt;
}

QJsonObject ArchiveEndpoints::deleteObject(RequestContext& context) {
    const QString type = context.text("type");
    const qint64 ssid = context.id("ssid");
    // The type is checked before any lookup, so a kind outside the list never reaches the store.
    if (!kDeletableKinds.contains(type)) {
        return Envelope::failure(QStringLiteral("%1 records cannot be deleted").arg(type));
    }
    const std::optional<StoredRecord> record =
        server_.records().visibleRecord(context.doctorSsid(), ssid, type);
    if (!record) {
        return Envelope::failure(QStringLiteral("%1 %2 not found").arg(type).arg(ssid));
    }
    if (type == kind::patient) {
        if (auto refusal = checkPatientDeletion(context, *record)) {
            return *refusal;
        }
    }
    // A record already marked deleted answers success without being deleted again.
    if (!record->deleted && !server_.records().deleteWithDependants(*record)) {
        return Envelope::failure(QStringLiteral("%1 %2 could not be deleted").arg(type).arg(ssid));
    }
    return Envelope::success(QJsonValue::Null, ssid, "Deleted");
}

QJsonObject ArchiveEndpoints::searchDiagnosisTypes(RequestContext& context) {
    // Only the "q" parameter is passed to the catalog search.
    return Envelope::success(DiagnosisTypeCatalog::search(context.text("q")));
}

} // namespace cutivo::platform
