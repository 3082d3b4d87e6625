/*
 * Converts between stored records and the platform's JSON, driven by the tables from WireTables.
 * requestJson walks a table's sent keys to build an upload body. applyValues and applyField write
 * received keys back into a record. applyUploadAnswer merges an upload's answer but skips any sent
 * key the record has changed since the request was built. findStored finds the local record a
 * received one stands for: by platform id, then by local uuid, then by all identification
 * attributes. applyResponse and applyToMatch pair that lookup with keepsLocalChanges, so newer
 * unsent local edits survive a pull.
 */
#include "sync/WireMapping.h"

#include <QJsonArray>
#include <QTimeZone>

#include "log/Log.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/Patient.h"
#include "model/entities/QuestionAnswer.h"
#include "model/store/ManagedObjectContext.h"
#include "sync/WireTables.h"

namespace cutivo {
namespace {

// The JSON shape comes from the model's attribute type, not from the QVariant's own type; any type
// not listed, text included, is sent as a string.
QJsonValue toJson(const QVariant& value, AttributeType type) {
    switch (type) {
    case AttributeType::Integer:
        return QJsonValue(value.toLongLong());
    case AttributeType::Double:
        return QJsonValue(value.toDouble());
    case AttributeType::Boolean:
        return QJsonValue(value.toBool());
    case AttributeType::Date:
        return QJsonValue(WireMapping::writeDate(value.toDateTime()));
    default:
        return QJsonValue(value.toString());
    }
}

// JSON null and a missing key both give an invalid QVariant; applyField passes that on to setValue
// for a key that is present but null.
QVariant fromJson(const QJsonValue& value, AttributeType type) {
    if (value.isNull() || value.isUndefined()) {
        return {};
    }
    switch (type) {
    case AttributeType::Integer:
        // Integers arrive as text or as numbers; a number is truncated toward zero, so 3.9 becomes
        // 3, and text that does not parse gives 0.
        return value.isString() ? QVariant(value.toString().toLongLong())
                                : QVariant(static_cast<qint64>(value.toDouble()));
    case AttributeType::Double:
        return value.isString() ? value.toString().toDouble() : value.toDouble();
    case AttributeType::Boolean:
        // A JSON string is not a number, so a boolean sent as text reads as false; numbers count
        // as true when non-zero.
        return value.isBool() ? value.toBool() : value.toDouble() != 0.0;
    case AttributeType::Date: {
        const QDateTime date = WireMapping::readDate(value);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    default:
        // A non-string value for a text attribute is rendered through QVariant, so the number 12
        // becomes "12".
        return value.isString() ? value.toString() : value.toVariant().toString();
    }
}

// Reads "a.b" through to-one relationships.
QVariant valueAtPath(const ManagedObject& object, const QString& path, AttributeType* type) {
    // Every part but the last names a to-one relationship: for "mole.ssid" the loop follows mole,
    // and a missing link gives an invalid value, so requestJson leaves the key out.
    const ManagedObject* current = &object;
    const QStringList parts = path.split(QLatin1Char('.'));
    for (int i = 0; i + 1 < parts.size(); ++i) {
        current = current->object(parts[i]);
        if (current == nullptr) {
            return {};
        }
    }
    // The type is written only when the attribute exists; the caller's default covers the other
    // cases.
    const AttributeDescription* attribute = current->entity().attribute(parts.last());
    if (attribute == nullptr) {
        return {};
    }
    *type = attribute->type;
    return current->value(parts.last());
}

// Dotted keys build nested objects: "diagnosis.primary_id" ends up as
// json["diagnosis"]["primary_id"].
void insertAtKey(QJsonObject& json, const QString& key, const QJsonValue& value) {
    const int dot = key.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        json.insert(key, value);
        return;
    }
    const QString outer = key.left(dot);
    // QJsonObject values are copies, so the nested object is filled separately and inserted back
    // under the outer key; a non-object already at that key is replaced by an object.
    QJsonObject nested = json.value(outer).toObject();
    insertAtKey(nested, key.mid(dot + 1), value);
    json.insert(outer, nested);
}

QJsonArray questionAnswersJson(const QList<QuestionAnswer*>& answers) {
    QJsonArray array;
    for (const QuestionAnswer* answer : answers) {
        // Answers are sent as question_description, answer_description and question_id (the
        // answer's ssid); replaceQuestionAnswers reads different keys on the way back.
        array.append(QJsonObject{{QStringLiteral("question_description"), answer->questionText()},
                                 {QStringLiteral("answer_description"), answer->answerText()},
                                 {QStringLiteral("question_id"), answer->ssid()}});
    }
    return array;
}

// Each pull of a checkup's answers replaces the set linked to it.
void replaceQuestionAnswers(Checkup& checkup, const QJsonArray& answers) {
    // Old answers are only unlinked with setCheckup(nullptr); this code deletes none of them.
    for (QuestionAnswer* old : checkup.questionAnswers()) {
        old->setCheckup(nullptr);
    }
    for (const QJsonValue& value : answers) {
        const QJsonObject record = value.toObject();
        auto* answer = checkup.context()->insert<QuestionAnswer>();
        answer->setQuestionText(record.value(QStringLiteral("question_text")).toString());
        answer->setAnswerText(record.value(QStringLiteral("answer_text")).toString());
        answer->setDate(WireMapping::readDate(record.value(QStringLiteral("date"))));
        // A missing ssid converts to an invalid value and is stored as 0.
        answer->setSsid(fromJson(record.value(QStringLiteral("ssid")), AttributeType::Integer).toLongLong());
        checkup.addObject(QStringLiteral("questionAnswers"), answer);
    }
}

} // namespace

// Returns the first field for the attribute; the pointer refers into the static table from
// WireTables, so it stays valid.
const WireField* EntityWireMapping::fieldForAttribute(const QString& attribute) const {
    for (const WireField& field : fields) {
        if (field.attribute == attribute) {
            return &field;
        }
    }
    return nullptr;
}

// Dotted attributes such as "mole.ssid" are listed as written; received-only fields are not
// listed.
QStringList EntityWireMapping::requestAttributes() const {
    QStringList names;
    for (const WireField& field : fields) {
        if (!field.sentKey.isEmpty()) {
            names << field.attribute;
        }
    }
    return names;
}

// An unknown name gives null; the pointer refers into the hash that WireTables::all builds once.
const EntityWireMapping* WireMapping::forEntity(const QString& entity) {
    const auto& tables = WireTables::all();
    const auto found = tables.constFind(entity);
    return found == tables.cend() ? nullptr : &found.value();
}

QString WireMapping::writeDate(const QDateTime& date) {
    // Milliseconds are dropped and any zone becomes UTC, so 14:30:05.250 at +02:00 is written as
    // 12:30:05Z.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QDateTime WireMapping::readDate(const QJsonValue& value) {
    // A number is taken as seconds since the epoch and may carry a fraction: 1.5 becomes 1500 ms,
    // in UTC.
    if (value.isDouble()) {
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(value.toDouble() * 1000.0),
                                              QTimeZone::utc());
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) {
        return {};
    }
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid()) {
        date = QDateTime::fromString(text, Qt::ISODate);
    }
    if (!date.isValid()) {
        // "yyyy-MM-dd HH:mm:ss+00:00" and a plain day.
        QString iso = text;
        // The character at index 10, the space between day and time, becomes 'T' and the other
        // spaces are dropped, so "yyyy-MM-dd HH:mm:ss +00:00" is read as
        // "yyyy-MM-ddTHH:mm:ss+00:00".
        iso.replace(10, 1, QLatin1Char('T'));
        date = QDateTime::fromString(iso.remove(QLatin1Char(' ')), Qt::ISODate);
    }
    // Text without an offset parses as local time. When the original text also had no 'T' (the
    // space form or a plain day), its fields are taken as UTC instead. A 'T' form without an
    // offset stays local and is only converted below.
    if (date.isValid() && date.timeSpec() == Qt::LocalTime && !text.contains(QLatin1Char('T'))) {
        date = QDateTime(date.date(), date.time(), QTimeZone::utc());
    }
    // Every valid result is returned in UTC; a failed parse gives an invalid date.
    return date.isValid() ? date.toUTC() : QDateTime();
}

QJsonObject WireMapping::requestJson(const ManagedObject& object) {
    QJsonObject json;
    const EntityWireMapping* table = forEntity(object.entityName());
    // An entity with no table gets an empty object after the error is logged.
    if (table == nullptr) {
        LOG_ERROR("MyError: You must override {} in a subclass", "mapping");
        return json;
    }
    for (const WireField& field : table->fields) {
        if (field.sentKey.isEmpty()) {
            continue;
        }
        // The invitation flag is a Patient member, not a model attribute, and it is sent only when
        // true, so false never goes on the wire.
        if (field.attribute == QLatin1String("sendInviteEmail")) {
            if (const auto* patient = dynamic_cast<const Patient*>(&object); patient && patient->sendInviteEmail) {
                json.insert(field.sentKey, true);
            }
            continue;
        }
        if (field.attribute == QLatin1String("questionAnswers")) {
            // Answers come from the Diagnosis's own list, and the key is left out when that list
            // is empty.
            if (const auto* diagnosis = dynamic_cast<const Diagnosis*>(&object);
                diagnosis && !diagnosis->questionAnswers.isEmpty()) {
                json.insert(field.sentKey, questionAnswersJson(diagnosis->questionAnswers));
            }
            continue;
        }
        AttributeType type = AttributeType::Text;
        const QVariant value = valueAtPath(object, field.attribute, &type);
        if (!value.isValid() || value.isNull()) {
            continue; // absent values are left out
        }
        insertAtKey(json, field.sentKey, toJson(value, type));
    }
    return json;
}

namespace {

void applyField(ManagedObject& object, const WireField& field, const QJsonValue& value) {
    // Permission is written to a Patient member rather than through setValue; other entities
    // ignore it.
    if (field.attribute == QLatin1String("permission")) {
        if (auto* patient = dynamic_cast<Patient*>(&object)) {
            patient->permission = fromJson(value, AttributeType::Integer).toLongLong();
        }
        return;
    }
    if (field.attribute == QLatin1String("questionAnswers")) {
        // Only an array replaces a checkup's answers; null or any other value leaves them as they
        // are.
        if (auto* checkup = dynamic_cast<Checkup*>(&object); checkup && value.isArray()) {
            replaceQuestionAnswers(*checkup, value.toArray());
        }
        return;
    }
    // A mapped field with no attribute in the model is skipped.
    const AttributeDescription* attribute = object.entity().attribute(field.attribute);
    if (attribute != nullptr) {
        object.setValue(field.attribute, fromJson(value, attribute->type));
    }
}

// The value at a sent key, following dotted keys into nested objects.
QJsonValue valueAtKey(const QJsonObject& json, const QString& key) {
    // A missing key, or a non-object on the way, gives an undefined value, and two undefined
    // values compare equal.
    const int dot = key.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        return json.value(key);
    }
    return valueAtKey(json.value(key.left(dot)).toObject(), key.mid(dot + 1));
}

} // namespace

void WireMapping::applyValues(ManagedObject& object, const QJsonObject& record) {
    const EntityWireMapping* table = forEntity(object.entityName());
    if (table == nullptr) {
        return;
    }
    for (const WireField& field : table->fields) {
        // Only keys present in the record are written, so absent keys leave attributes unchanged;
        // a key present with null still goes through applyField.
        if (!field.receivedKey.isEmpty() && record.contains(field.receivedKey)) {
            applyField(object, field, record.value(field.receivedKey));
        }
    }
}

void WireMapping::applyUploadAnswer(ManagedObject& object, const QJsonObject& sent,
                                    const QJsonObject& answer) {
    const EntityWireMapping* table = forEntity(object.entityName());
    if (table == nullptr) {
        return;
    }
    // The request is rebuilt from the record's present values; comparing it with `sent` shows
    // which sent keys changed while the upload was in flight.
    const QJsonObject current = requestJson(object);
    // A record edited in flight is due again; its own time stays newer than the platform's copy,
    // so that a pull before the next upload keeps the edit.
    const bool dueAgain = object.hasAttribute(QStringLiteral("synced")) &&
                          object.integerValue(QStringLiteral("synced"), -1) == 0;
    for (const WireField& field : table->fields) {
        // Fields with no received key, such as send_invitation_email, never come back from an
        // answer.
        if (field.receivedKey.isEmpty() || !answer.contains(field.receivedKey) ||
            field.attribute == QLatin1String("objectDeleted") ||
            (dueAgain && field.attribute == QLatin1String("lastModified"))) {
            continue;
        }
        // Example: first_name is sent as "A" and edited to "B" in flight. `current` then holds
        // "B", so the answer's first_name is skipped and "B" stays. A sent key equal on both
        // sides, such as an unchanged ssid, lets the answer's value in.
        if (!field.sentKey.isEmpty() &&
            valueAtKey(current, field.sentKey) != valueAtKey(sent, field.sentKey)) {
            continue; // edited locally since the request was built
        }
        applyField(object, field, answer.value(field.receivedKey));
    }
}

namespace {

// The received value of an identification attribute, typed; null when absent.
QVariant receivedIdentity(const EntityWireMapping& table, const EntityDescription& description,
                          const QString& name, const QJsonObject& record) {
    // Null when the table has no such field, the model has no such attribute, or the record lacks
    // the key or holds null there.
    const WireField* field = table.fieldForAttribute(name);
    const AttributeDescription* attribute = description.attribute(name);
    return field != nullptr && attribute != nullptr
               ? fromJson(record.value(field->receivedKey), attribute->type)
               : QVariant();
}

} // namespace

WireMapping::StoredMatch WireMapping::findStored(ManagedObjectContext& context,
                                                 const QString& entity, const QJsonObject& record) {
    const EntityWireMapping* table = forEntity(entity);
    const EntityDescription* description = context.model().entity(entity);
    if (table == nullptr || description == nullptr) {
        return {false, nullptr, QStringLiteral("%1 does not travel").arg(entity)};
    }
    QList<FetchRequest> requests;
    // Every table except Connection lists ssid. For those, the all-attributes query runs only when
    // neither targeted query could be built.
    const bool byIds = table->identification.contains(QStringLiteral("ssid"));
    const QVariant ssid = receivedIdentity(*table, *description, QStringLiteral("ssid"), record);
    // A received ssid of -1 counts as no platform id.
    if (byIds && !ssid.isNull() && ssid.toLongLong() != -1) {
        requests << FetchRequest{entity, QStringLiteral("ssid = ?"), {ssid}};
    }
    // A record this store created and whose upload answer was lost (or is still on its way)
    // carries the local id the platform was sent.
    const QVariant uuid = receivedIdentity(*table, *description, QStringLiteral("uuid"), record);
    if (table->identification.contains(QStringLiteral("uuid")) && !uuid.toString().isEmpty()) {
        // Example: with ssid 42 and uuid U received, the first query looks for ssid 42. If none is
        // found, a record with uuid U matches only when its ssid is unset, -1 or 42. So one
        // already bound to another platform id is not taken.
        requests << FetchRequest{
            entity,
            QStringLiteral("uuid = ? AND (ssid IS NULL OR ssid = -1 OR ssid = ?)"),
            {uuid, ssid.isNull() ? QVariant(qint64(-1)) : ssid}};
    }
    // This query runs when no targeted query was possible or when ssid is not an identification
    // attribute. Each attribute missing from the record must be NULL in the store. Names are
    // double-quoted as column identifiers.
    if (requests.isEmpty() || !byIds) {
        QStringList conditions;
        QVariantList binds;
        for (const QString& name : table->identification) {
            const QVariant value = receivedIdentity(*table, *description, name, record);
            if (value.isNull()) {
                conditions << QStringLiteral("\"%1\" IS NULL").arg(name);
            } else {
                conditions << QStringLiteral("\"%1\" = ?").arg(name);
                binds << value;
            }
        }
        requests << FetchRequest{entity, conditions.join(QStringLiteral(" AND ")), binds};
    }
    // Queries run in the order built and the first hit wins. A read error ends the search with ok
    // false; no hit at all gives ok true and no object.
    for (FetchRequest& request : requests) {
        request.limit = 1;
        QString error;
        const auto found = context.fetch(request, &error);
        if (!error.isEmpty()) {
            return {false, nullptr, error};
        }
        if (!found.isEmpty()) {
            return {true, found.first(), {}};
        }
    }
    return {true, nullptr, {}};
}

ManagedObject* WireMapping::applyResponse(ManagedObjectContext& context, const QString& entity,
                                          const QJsonObject& record, QString* error) {
    const StoredMatch match = findStored(context, entity, record);
    if (!match.ok) {
        // `error` is written only on failure and only when a pointer is given.
        if (error != nullptr) {
            *error = match.error;
        }
        return nullptr;
    }
    return applyToMatch(context, entity, match.object, record);
}

ManagedObject* WireMapping::applyToMatch(ManagedObjectContext& context, const QString& entity,
                                         ManagedObject* stored, const QJsonObject& record) {
    // A newly inserted object always takes the received values; a stored one takes them unless it
    // keeps newer unsent changes. A null from insertNewObject is returned as is.
    ManagedObject* object = stored != nullptr ? stored : context.insertNewObject(entity);
    if (object != nullptr && (stored == nullptr || !keepsLocalChanges(*object, record))) {
        applyValues(*object, record);
    }
    return object;
}

bool WireMapping::keepsLocalChanges(const ManagedObject& stored, const QJsonObject& record) {
    // Entities without both attributes never keep local changes.
    if (!stored.hasAttribute(QStringLiteral("synced")) || !stored.hasAttribute(QStringLiteral("lastModified"))) {
        return false;
    }
    const qint64 synced = stored.integerValue(QStringLiteral("synced"), -1);
    // Only synced 0 and 2 count as unsent; any other value, including the default -1, lets the
    // received values in.
    if (synced != 0 && synced != 2) {
        return false;
    }
    const QDateTime local = stored.dateValue(QStringLiteral("lastModified"));
    const QDateTime received = readDate(record.value(QStringLiteral("last_modified")));
    // The local time must be strictly later. Equal times, or a missing or unreadable
    // last_modified, let the platform's values overwrite.
    return local.isValid() && received.isValid() && local > received;
}

QHash<QString, QString> WireMapping::responseMappingDictionary() {
    QHash<QString, QString> dictionary;
    // Patient is in the tables, so forEntity is not null here. The result also holds the
    // convention keys, such as sync_uuid mapped to uuid.
    for (const WireField& field : forEntity(QStringLiteral("Patient"))->fields) {
        if (!field.receivedKey.isEmpty()) {
            dictionary.insert(field.receivedKey, field.attribute);
        }
    }
    return dictionary;
}

} // namespace cutivo
