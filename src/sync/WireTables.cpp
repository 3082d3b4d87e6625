/*
 * Builds, once, the fixed wire tables of every synchronised entity. Each table lists, per model
 * attribute, the key it is sent under and the key it is read from, plus the attributes used to
 * identify a received record. Small helpers encode the common shapes, conventions() adds the
 * fields shared by synced records, and build() assembles the tables and indexes them by entity
 * name. all() keeps the result in a function-local static that WireMapping::forEntity reads, so
 * its pointers stay valid for the program's life.
 */
#include "sync/WireTables.h"

namespace cutivo {
namespace {

// A key written the same on both sides.
WireField same(const char* name) {
    // Attribute, sent key and received key are all equal, as for "email".
    return {QString::fromLatin1(name), QString::fromLatin1(name), QString::fromLatin1(name)};
}
// The attribute's name differs from one key used both ways: "firstName" travels as "first_name".
WireField both(const char* attribute, const char* key) {
    return {QString::fromLatin1(attribute), QString::fromLatin1(key), QString::fromLatin1(key)};
}
// Different keys each way, as Diagnosis "type", which is sent as "diagnosis_type" and read from
// "type".
WireField sentReceived(const char* attribute, const char* sent, const char* received) {
    return {QString::fromLatin1(attribute), QString::fromLatin1(sent), QString::fromLatin1(received)};
}
// The empty sent key keeps the attribute out of requests and out of requestAttributes, so changing
// it locally does not make the record due.
WireField receivedOnly(const char* attribute, const char* key) {
    return {QString::fromLatin1(attribute), QString(), QString::fromLatin1(key)};
}
// The empty received key means applyValues and applyUploadAnswer never write this attribute.
WireField sentOnly(const char* attribute, const char* key) {
    return {QString::fromLatin1(attribute), QString::fromLatin1(key), QString()};
}

// "sync_uuid", "last_modified" and "is_deleted" of every synced record.
QList<WireField> conventions() {
    // is_deleted has no sent key, and applyUploadAnswer skips objectDeleted, so the deletion mark
    // is read only from pulls.
    return {both("lastModified", "last_modified"), both("uuid", "sync_uuid"),
            receivedOnly("objectDeleted", "is_deleted")};
}

EntityWireMapping entity(const char* name, QList<WireField> fields, QStringList identification,
                         bool withConventions = true) {
    // The conventions go after the entity's own fields, so fieldForAttribute finds an entity field
    // of the same name first.
    if (withConventions) {
        fields.append(conventions());
    }
    return {QString::fromLatin1(name), std::move(fields), std::move(identification)};
}

QHash<QString, EntityWireMapping> build() {
    const QStringList bySsidAndUuid{QStringLiteral("ssid"), QStringLiteral("uuid")};
    QList<EntityWireMapping> tables;
    // Doctor also lists email. When neither a usable ssid nor a uuid arrives, findStored matches
    // on email together with ssid and uuid.
    tables << entity("Doctor",
                     {same("email"), same("password"), same("gender"), same("address"), same("city"),
                      same("province"), same("country"), same("specialty"), same("clinic"),
                      same("ssid"), receivedOnly("username", "username"),
                      both("firstName", "first_name"), both("lastName", "last_name"),
                      both("postalCode", "postal_code"), both("workPhone", "work_phone"),
                      both("personalPhone", "personal_phone"), both("billingNo", "billing_no"),
                      both("licenseId", "license_id"), both("birthDate", "dob"),
                      both("doctorConsent", "doctor_consent"),
                      receivedOnly("totalBodyAvailable", "total_body")},
                     {QStringLiteral("email"), QStringLiteral("ssid"), QStringLiteral("uuid")});
    // permission and sendInviteEmail are special-cased in WireMapping: one is written to a member
    // on receipt, the other is sent only when true.
    tables << entity("Patient",
                     {same("email"), same("password"), same("gender"), same("ethnicity"),
                      same("country"), same("ssid"), receivedOnly("username", "username"),
                      receivedOnly("permission", "permission"), both("firstName", "first_name"),
                      both("lastName", "last_name"), both("skinType", "skin_type"),
                      both("cancerHistory", "cancer_history"),
                      both("familyCancerHistory", "family_cancer_history"),
                      both("nonMelanomaCancerHistory", "non_melanoma_cancer_history"),
                      both("birthDate", "dob"), both("healthNo", "health_no"),
                      both("ethnicityOther", "ethnicity_other"), both("workPhone", "work_phone"),
                      receivedOnly("lastVisitedDate", "last_visited_date"),
                      sentOnly("sendInviteEmail", "send_invitation_email")},
                     bySsidAndUuid);
    // locationX and locationY travel as bare x and y.
    tables << entity("Mole",
                     {same("tag"), same("facing"), same("ssid"), same("x3d"), same("y3d"), same("z3d"),
                      same("xn"), same("yn"), same("zn"), both("bodySite", "body_site"),
                      both("bodySiteMain", "body_site_main"), both("locationX", "x"),
                      both("locationY", "y")},
                     bySsidAndUuid);
    // A checkup's answers are only received, under question_answers, and each pull replaces the
    // linked set.
    tables << entity("Checkup",
                     {same("date"), same("ssid"),
                      both("diagnosisRequestStatus", "is_diagnosis_requested"),
                      receivedOnly("questionAnswers", "question_answers")},
                     bySsidAndUuid);
    tables << entity("Image",
                     {same("date"), same("specs"), same("ssid"), both("imageType", "image_type"),
                      both("zoomRatio", "zoom_ratio"), both("comments", "comment"),
                      both("pixelSize", "pixel_size"), both("hasParent", "has_parent")},
                     bySsidAndUuid);
    // Sent keys starting with "diagnosis." are grouped into one nested object on upload, while
    // answers carry them flat, as primary_diagnosis_id and so on. questionAnswers is only sent
    // here.
    tables << entity("Diagnosis",
                     {same("notes"), same("date"), same("doctor"), same("ssid"), same("interval"),
                      sentReceived("type", "diagnosis_type", "type"),
                      both("doctorSsid", "doctor_id"), both("referredDoctorSsid", "referred_doctor_id"),
                      both("statusId", "status_id"), receivedOnly("onsite", "is_on_site"),
                      sentReceived("primaryDiagID", "diagnosis.primary_id", "primary_diagnosis_id"),
                      sentReceived("primaryDiagName", "diagnosis.primary", "primary_diagnosis_name"),
                      sentReceived("secondaryDiagID", "diagnosis.secondary_id", "secondary_diagnosis_id"),
                      sentReceived("secondaryDiagName", "diagnosis.secondary", "secondary_diagnosis_name"),
                      sentReceived("tertiaryDiagID", "diagnosis.tertiary_id", "tertiary_diagnosis_id"),
                      sentReceived("tertiaryDiagName", "diagnosis.tertiary", "tertiary_diagnosis_name"),
                      both("biopsyType", "biopsy_type"), both("isOfficeVisit", "is_office_visit"),
                      both("biopsyDate", "biopsy_date"), both("resultDate", "result_date"),
                      receivedOnly("reportHash", "access_token"),
                      sentOnly("questionAnswers", "question_answers")},
                     bySsidAndUuid);
    QList<WireField> steps;
    // Adds step1 through step9, each sent and received under its own name.
    for (int step = 1; step <= 9; ++step) {
        const QString name = QStringLiteral("step%1").arg(step);
        steps << WireField{name, name, name};
    }
    // completionDate travels as "date".
    steps << same("ssid") << both("completionDate", "date");
    tables << entity("SelfExam", steps, bySsidAndUuid);
    tables << entity("BodyPartImage",
                     {same("date"), same("specs"), same("ssid"), same("facing"),
                      both("bodySite", "body_site"), both("bodySide", "body_side"),
                      both("bodySiteString", "body_site_string")},
                     bySsidAndUuid);
    // The dotted attributes are read through the mole and bodyPartImage relationships, sending
    // each parent's ssid as mole_id and bodypart_image_id; a parent without a value leaves its key
    // out.
    tables << entity("Landmark",
                     {same("date"), same("ssid"), same("x"), same("y"), sentOnly("mole.ssid", "mole_id"),
                      sentOnly("bodyPartImage.ssid", "bodypart_image_id")},
                     bySsidAndUuid);
    // No conventions, and ssid alone identifies it: no uuid, last_modified or is_deleted travel,
    // and findStored builds no uuid query for it.
    tables << entity("DiagnosisTemplate",
                     {same("ssid"), both("isActive", "is_active"), same("option"),
                      both("diagnosisTemplate", "template")},
                     {QStringLiteral("ssid")}, false);
    // Connection sends status and last_modified and reads nothing back. With no identification,
    // findStored's fallback query for it has an empty condition.
    tables << entity("Connection", {sentOnly("status", "status"), sentOnly("lastModified", "last_modified")},
                     {}, false);
    QHash<QString, EntityWireMapping> byName;
    // Keyed by entity name; a repeated name would keep the later table.
    for (auto& table : tables) {
        byName.insert(table.entity, table);
    }
    return byName;
}

} // namespace

const QHash<QString, EntityWireMapping>& WireTables::all() {
    // Built on the first call. C++ initialises a function-local static once, even with concurrent
    // first callers, and nothing changes the hash afterwards.
    static const QHash<QString, EntityWireMapping> tables = build();
    return tables;
}

} // namespace cutivo
