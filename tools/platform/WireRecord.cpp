/*
 * Translates records between the client's wire JSON and StoredRecord. fieldsFromUpload filters an
 * upload body down to its storable fields and reshapes diagnoses. toWire goes the other way,
 * adding the bookkeeping keys and the parent id under the key each kind uses. typedField types
 * multipart text, and the date helpers format and parse UTC times in milliseconds since 1970.
 */
#include "WireRecord.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

#include "WireSchema.h"

namespace cutivo::platform {

namespace {

// Keys that are bookkeeping, call parameters or secrets: never kept among a record's fields.
const QSet<QString> kDroppedKeys = {"ssid",
                                    "sync_uuid",
                                    "last_modified",
                                    "is_deleted",
                                    "user_id",
                                    "patient_id",
                                    "mole_id",
                                    "checkup_id",
                                    "diagnosis_id",
                                    "password",
                                    "oldPassword",
                                    "username",
                                    "image",
                                    "annotation_image",
                                    "access_token",
                                    "permission",
                                    "send_invitation_email",
                                    "total_body",
                                    "parent_diagnosis_id",
                                    "bodypart_image_id"};

// Multipart keys whose text becomes a JSON number when it parses as one.
const QSet<QString> kNumberKeys = {"ssid",
                                   "user_id",
                                   "patient_id",
                                   "mole_id",
                                   "checkup_id",
                                   "diagnosis_id",
                                   "image_type",
                                   "zoom_ratio",
                                   "pixel_size",
                                   "facing",
                                   "body_site",
                                   "body_side",
                                   "gender",
                                   "ethnicity",
                                   "skin_type",
                                   "cancer_history",
                                   "family_cancer_history",
                                   "non_melanoma_cancer_history"};

// These accept "1", "true" or "yes" in any case; any other text is false.
const QSet<QString> kBooleanKeys = {"has_parent", "total_body"};

// The named diagnoses travel nested on upload and flat in pulls.
const std::pair<const char*, const char*> kNamedDiagnosisKeys[] = {
    {"primary_id", "primary_diagnosis_id"},     {"primary", "primary_diagnosis_name"},
    {"secondary_id", "secondary_diagnosis_id"}, {"secondary", "secondary_diagnosis_name"},
    {"tertiary_id", "tertiary_diagnosis_id"},   {"tertiary", "tertiary_diagnosis_name"}};

// Renames diagnosis_type to type, flattens the nested "diagnosis" object
// ({"diagnosis":{"primary":"X"}} becomes "primary_diagnosis_name":"X"), and stores
// question_answers aside. is_on_site is true only when type is 1; an absent type reads as -1.
QJsonObject diagnosisFields(QJsonObject fields) {
    if (fields.contains("diagnosis_type")) {
        fields.insert("type", fields.take("diagnosis_type"));
    }
    // take removes "diagnosis" in every case; a value that is not an object yields an empty object
    // and adds nothing.
    const QJsonObject named = fields.take("diagnosis").toObject();
    for (const auto& [sent, received] : kNamedDiagnosisKeys) {
        if (named.contains(sent)) {
            fields.insert(received, named.value(sent));
        }
    }
    if (fields.contains("question_answers")) {
        fields.insert("sent_question_answers", fields.take("question_answers"));
    }
    fields.insert("is_on_site", fields.value("type").toInt(-1) == 1);
    return fields;
}

// The parent ssid goes out under the key its kind uses; doctors and patients carry their email as
// "username" instead, and templates get no parent key.
void addParentKeys(const StoredRecord& record, QJsonObject& wire) {
    const QString& k = record.kind;
    if (k == kind::mole || k == kind::bodyPartImage) {
        wire.insert("patient_id", record.parentSsid);
    } else if (k == kind::checkup) {
        wire.insert("mole_id", record.parentSsid);
    } else if (k == kind::image || k == kind::selfExam || k == kind::diagnosis) {
        wire.insert("checkup_id", record.parentSsid);
    } else if (k == kind::diagnosisAttachment) {
        wire.insert("diagnosis_id", record.parentSsid);
    } else if (k == kind::moleMap) {
        wire.insert("bodypart_image_id", record.parentSsid);
    } else if (k == kind::doctor || k == kind::patient) {
        wire.insert("username", record.fields.value("email"));
    }
}

} // namespace

QJsonObject WireRecord::toWire(const StoredRecord& record) {
    QJsonObject wire = record.fields;
    // Answers kept from an upload are never sent back.
    wire.remove("sent_question_answers");
    // Inserted after copying the fields, so these override any stored field of the same name.
    wire.insert("ssid", record.ssid);
    wire.insert("sync_uuid", record.uuid);
    wire.insert("last_modified", isoDate(record.lastModifiedMs));
    wire.insert("is_deleted", record.deleted);
    addParentKeys(record, wire);
    return wire;
}

QJsonObject WireRecord::fieldsFromUpload(const QString& kind, const QJsonObject& body) {
    const WireSchema* schema = WireSchema::named(kind);
    QJsonObject fields;
    for (auto it = body.begin(); it != body.end(); ++it) {
        // With no schema for the kind, every key passes, and only dropped keys and nulls are
        // filtered out.
        const bool known = schema == nullptr || schema->isRecordField(it.key());
        if (known && !kDroppedKeys.contains(it.key()) && !it.value().isNull()) {
            fields.insert(it.key(), it.value());
        }
    }
    return kind == kind::diagnosis ? diagnosisFields(fields) : fields;
}

QJsonValue WireRecord::typedField(const QString& key, const QString& text) {
    if (kNumberKeys.contains(key)) {
        bool ok = false;
        const double number = text.trimmed().toDouble(&ok);
        // Unparseable text stays as text: "abc" for "gender" stays "abc".
        return ok ? QJsonValue(number) : QJsonValue(text);
    }
    if (kBooleanKeys.contains(key)) {
        const QString lowered = text.trimmed().toLower();
        return lowered == "1" || lowered == "true" || lowered == "yes";
    }
    return text;
}

QString WireRecord::isoDate(qint64 ms) {
    // Seconds only, so milliseconds are dropped: 1500 ms gives 1970-01-01T00:00:01Z.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString("yyyy-MM-dd'T'HH:mm:ss'Z'");
}

QString WireRecord::connectionDate(qint64 ms) {
    // Space-separated, with a literal +00:00 offset; used for referral connections.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString("yyyy-MM-dd HH:mm:ss'+00:00'");
}

std::optional<qint64> WireRecord::parseQueryDate(const QString& text) {
    static const QRegularExpression pattern(
        R"(^(\d{4}-\d{2}-\d{2})[ T](\d{2}:\d{2}:\d{2})(?:\.\d+)?\s*(Z|([+\-])(\d{2}):?(\d{2}))?$)");
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    QDateTime time =
        QDateTime::fromString(match.captured(1) + 'T' + match.captured(2), "yyyy-MM-dd'T'HH:mm:ss");
    // Text that fits the pattern but names an impossible date, such as month 13, fails here.
    if (!time.isValid()) {
        return std::nullopt;
    }
    time.setTimeSpec(Qt::UTC);
    qint64 ms = time.toMSecsSinceEpoch();
    if (!match.captured(4).isEmpty()) {
        const qint64 offsetMs =
            (match.captured(5).toInt() * 60 + match.captured(6).toInt()) * 60 * 1000;
        // The offset is removed to reach UTC: "12:00:00+02:00" is 10:00 UTC, so a plus subtracts
        // and a minus adds.
        ms += match.captured(4) == "-" ? offsetMs : -offsetMs;
    }
    return ms;
}

} // namespace cutivo::platform
