/*
 * Validates and types incoming request bodies against a fixed set of named schemas, built once
 * from per-entity field lists plus shared call parameters. named() hands out pointers into a table
 * built on its first call; check() and typed() then look keys up through field(). check() runs two
 * passes on each body key in turn. First it applies size and depth bounds to every key, known or
 * not, and then it applies the declared type to keys the schema names. typed() comes first for
 * multipart forms, so that their text values reach check() as numbers or booleans where the schema
 * expects them.
 */
#include "WireSchema.h"

#include <algorithm>
#include <map>

#include <QJsonArray>

namespace cutivo::platform {

namespace {

using Type = WireSchema::Type;
using Field = WireSchema::Field;

// Limit for short texts such as emails, phones and dates; fields without a maxLength fall back to
// kDefaultTextLength (1024).
constexpr int kShort = 254;

// Call parameters some upload endpoints take besides the record's own fields.
std::vector<Field> uploadParameters() {
    // Every entity schema receives its own copy of this list as its parameters, so these keys are
    // type-checked but isRecordField() reports false for them.
    return {{"ssid", Type::Id},
            {"sync_uuid", Type::Text, 128},
            {"user_id", Type::Id},
            {"patient_id", Type::Id},
            {"mole_id", Type::Id},
            {"checkup_id", Type::Id},
            {"diagnosis_id", Type::Id},
            {"parent_diagnosis_id", Type::Id},
            {"password", Type::Text},
            {"username", Type::Text, kShort},
            {"send_invitation_email", Type::Scalar}};
}

// Doctor wire fields; the phone, id and date texts are capped at kShort, the rest at the default
// length.
std::vector<Field> doctorFields() {
    return {{"email", Type::Text, kShort},
            {"gender", Type::Number},
            {"address", Type::Text},
            {"city", Type::Text},
            {"province", Type::Text},
            {"country", Type::Text},
            {"specialty", Type::Text},
            {"clinic", Type::Text},
            {"first_name", Type::Text},
            {"last_name", Type::Text},
            {"postal_code", Type::Text, kShort},
            {"work_phone", Type::Text, kShort},
            {"personal_phone", Type::Text, kShort},
            {"billing_no", Type::Text, kShort},
            {"license_id", Type::Text, kShort},
            {"dob", Type::Text, kShort},
            {"doctor_consent", Type::Text}};
}

// Coded attributes such as ethnicity, skin_type and the cancer histories must arrive as JSON
// numbers.
std::vector<Field> patientFields() {
    return {{"email", Type::Text, kShort},
            {"gender", Type::Number},
            {"ethnicity", Type::Number},
            {"country", Type::Text},
            {"first_name", Type::Text},
            {"last_name", Type::Text},
            {"skin_type", Type::Number},
            {"cancer_history", Type::Number},
            {"family_cancer_history", Type::Number},
            {"non_melanoma_cancer_history", Type::Number},
            {"dob", Type::Text, kShort},
            {"health_no", Type::Text, kShort},
            {"ethnicity_other", Type::Text},
            {"work_phone", Type::Text, kShort}};
}

// Mole position fields: every coordinate must be a JSON number, while body_site and body_site_main
// are texts.
std::vector<Field> moleFields() {
    return {{"tag", Type::Text},       {"facing", Type::Number},
            {"x3d", Type::Number},     {"y3d", Type::Number},
            {"z3d", Type::Number},     {"xn", Type::Number},
            {"yn", Type::Number},      {"zn", Type::Number},
            {"body_site", Type::Text}, {"body_site_main", Type::Text},
            {"x", Type::Number},       {"y", Type::Number}};
}

// The free texts specs and comment may reach kLongTextLength (64 KiB), the same size that
// checkBounds() allows for any string.
std::vector<Field> imageFields() {
    return {{"date", Type::Text, kShort},
            {"specs", Type::Text, WireSchema::kLongTextLength},
            {"image_type", Type::Number},
            {"zoom_ratio", Type::Number},
            {"comment", Type::Text, WireSchema::kLongTextLength},
            {"pixel_size", Type::Number},
            {"has_parent", Type::Boolean}};
}

// The two composite types here are checked entry by entry in checkValue(), so a nested fault names
// a path such as "diagnosis.primary_id".
std::vector<Field> diagnosisFields() {
    return {{"notes", Type::Text, WireSchema::kLongTextLength},
            {"date", Type::Text, kShort},
            {"doctor", Type::Text},
            {"interval", Type::Number},
            {"diagnosis_type", Type::Number},
            {"doctor_id", Type::Number},
            {"referred_doctor_id", Type::Number},
            {"status_id", Type::Number},
            {"diagnosis", Type::NamedDiagnoses},
            {"biopsy_type", Type::Text},
            {"is_office_visit", Type::Boolean},
            {"biopsy_date", Type::Text, kShort},
            {"result_date", Type::Text, kShort},
            {"question_answers", Type::QuestionAnswers}};
}

// Yields 10 fields: "date", then "step1" through "step9" as numbers.
std::vector<Field> selfExamFields() {
    std::vector<Field> fields{{"date", Type::Text, kShort}};
    for (int step = 1; step <= 9; ++step) {
        fields.push_back({QStringLiteral("step%1").arg(step), Type::Number});
    }
    return fields;
}

// body_site is a number here, unlike the text body_site of a mole.
std::vector<Field> bodyPartImageFields() {
    return {{"date", Type::Text, kShort}, {"specs", Type::Text, WireSchema::kLongTextLength},
            {"facing", Type::Number},     {"body_site", Type::Number},
            {"body_side", Type::Number},  {"body_site_string", Type::Text}};
}

// Record fields come from the helpers above, and each entity is paired with the upload parameters.
// The four call schemas have no record fields, so isRecordField() is false for every key they
// declare.
std::map<QString, WireSchema> build() {
    std::map<QString, WireSchema> schemas;
    const std::pair<const char*, std::vector<Field>> entities[] = {
        {"Doctor", doctorFields()},
        {"Patient", patientFields()},
        {"Mole", moleFields()},
        {"Checkup", {{"date", Type::Text, kShort}, {"is_diagnosis_requested", Type::Number}}},
        {"Image", imageFields()},
        {"Diagnosis", diagnosisFields()},
        {"SelfExam", selfExamFields()},
        {"BodyPartImage", bodyPartImageFields()}};
    // emplace keeps the first entry for a name, and the names here are all distinct.
    for (const auto& [name, fields] : entities) {
        schemas.emplace(name, WireSchema(fields, uploadParameters()));
    }
    schemas.emplace("Login", WireSchema({}, {{"email", Type::Text, kShort},
                                             {"password", Type::Text},
                                             {"role", Type::Number},
                                             {"oldPassword", Type::Text}}));
    schemas.emplace("Lookup",
                    WireSchema({}, {{"email", Type::Text, kShort}, {"last_date", Type::Text, 64}}));
    schemas.emplace("Delete", WireSchema({}, {{"ssid", Type::Id},
                                              {"type", Type::Text, 64},
                                              {"user_id", Type::Id},
                                              {"username", Type::Text, kShort},
                                              {"password", Type::Text}}));
    schemas.emplace("Attachment",
                    WireSchema({}, {{"diagnosis_id", Type::Id}, {"user_id", Type::Id}}));
    return schemas;
}

// Phrases the expected type for "KEY must be ..." messages; Text falls out of the switch to the
// shared final return.
const char* typeName(Type type) {
    switch (type) {
    case Type::Number:
        return "a number";
    case Type::Id:
        return "a whole number";
    case Type::Boolean:
        return "true or false";
    case Type::Scalar:
        return "a number, a text or a boolean";
    case Type::NamedDiagnoses:
        return "an object of diagnosis ids and names";
    case Type::QuestionAnswers:
        return "a list of questions and answers";
    case Type::Text:
        break;
    }
    return "a text";
}

} // namespace

WireSchema::WireSchema(std::vector<Field> recordFields, std::vector<Field> parameters)
    : recordFields_(std::move(recordFields))
    , parameters_(std::move(parameters)) {}

// The function-local static is built on the first call only, and the returned pointers stay valid
// for the rest of the program. An unknown name yields nullptr.
const WireSchema* WireSchema::named(const QString& name) {
    static const std::map<QString, WireSchema> schemas = build();
    const auto it = schemas.find(name);
    return it == schemas.end() ? nullptr : &it->second;
}

// Record fields are searched before parameters, so if a key appears in both lists, the record
// field's type and length apply.
const WireSchema::Field* WireSchema::field(const QString& key) const {
    for (const std::vector<Field>* list : {&recordFields_, &parameters_}) {
        for (const Field& f : *list) {
            if (f.key == key) {
                return &f;
            }
        }
    }
    return nullptr;
}

bool WireSchema::isRecordField(const QString& key) const {
    return std::any_of(recordFields_.begin(), recordFields_.end(),
                       [&](const Field& f) { return f.key == key; });
}

// Depth 1 is a top-level body value, so a value nested more than five levels below it fails. Every
// string, wherever it sits, is capped at kLongTextLength before any field-specific limit. Object
// members extend the key as "outer.inner" for messages, while array entries keep their parent's
// key.
std::optional<QString> WireSchema::checkBounds(const QString& key, const QJsonValue& value,
                                               int depth) {
    if (depth > kMaxDepth) {
        return QStringLiteral("%1 is nested too deeply").arg(key);
    }
    if (value.isString() && value.toString().size() > kLongTextLength) {
        return QStringLiteral("%1 is too long").arg(key);
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (array.size() > kMaxArrayLength) {
            return QStringLiteral("%1 has too many entries").arg(key);
        }
        for (const QJsonValue& entry : array) {
            // Recursion stops at the first fault found, in array order.
            if (auto fault = checkBounds(key, entry, depth + 1)) {
                return fault;
            }
        }
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.size() > kMaxKeys) {
            return QStringLiteral("%1 has too many keys").arg(key);
        }
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (auto fault = checkBounds(key + '.' + it.key(), it.value(), depth + 1)) {
                return fault;
            }
        }
    }
    return std::nullopt;
}

// Only the declared shape is checked here; sizes of nested content were already bounded by
// checkBounds() inside check().
std::optional<QString> WireSchema::checkValue(const Field& f, const QJsonValue& value) {
    // A null or missing value passes for every type, so optional fields and nested parts may be
    // left out.
    if (value.isNull() || value.isUndefined()) {
        return std::nullopt; // absent
    }
    const auto wrongType = [&] {
        return QStringLiteral("%1 must be %2").arg(f.key, typeName(f.type));
    };
    switch (f.type) {
    case Type::Number:
        if (!value.isDouble()) {
            return wrongType();
        }
        return std::nullopt;
    // A JSON number passes as is. A string passes only when, once trimmed, it reads as a whole
    // number: " 42 " passes, "4.2" and "" fail.
    case Type::Id: {
        bool ok = value.isDouble();
        if (value.isString()) {
            value.toString().trimmed().toLongLong(&ok);
        }
        return ok ? std::nullopt : std::optional<QString>(wrongType());
    }
    case Type::Boolean:
        return value.isBool() ? std::nullopt : std::optional<QString>(wrongType());
    case Type::Scalar:
        return value.isArray() || value.isObject() ? std::optional<QString>(wrongType())
                                                   : std::nullopt;
    case Type::Text: {
        if (!value.isString()) {
            return wrongType();
        }
        // Example: "email" has maxLength 254, so 255 characters fail. "doctor" has 0, so it gets
        // 1024.
        const int limit = f.maxLength > 0 ? f.maxLength : kDefaultTextLength;
        if (value.toString().size() > limit) {
            return QStringLiteral("%1 is longer than %2 characters").arg(f.key).arg(limit);
        }
        return std::nullopt;
    }
    case Type::NamedDiagnoses: {
        if (!value.isObject()) {
            return wrongType();
        }
        const QJsonObject named = value.toObject();
        // For each level, "<level>_id" must be a number and "<level>" a text of at most 1024
        // characters. Other keys in the object are not type-checked.
        for (const char* level : {"primary", "secondary", "tertiary"}) {
            const QString name = QString::fromLatin1(level);
            const Field id{f.key + '.' + name + "_id", Type::Number};
            const Field text{f.key + '.' + name, Type::Text};
            if (auto fault = checkValue(id, named.value(name + "_id"))) {
                return fault;
            }
            if (auto fault = checkValue(text, named.value(name))) {
                return fault;
            }
        }
        return std::nullopt;
    }
    case Type::QuestionAnswers: {
        if (!value.isArray()) {
            return wrongType();
        }
        for (const QJsonValue& entry : value.toArray()) {
            if (!entry.isObject()) {
                return wrongType();
            }
            const QJsonObject answer = entry.toObject();
            // The keys carry the field's prefix only for messages; mid() strips
            // "question_answers." back off to read the entry's own key.
            const Field parts[] = {{f.key + ".question_description", Type::Text, kLongTextLength},
                                   {f.key + ".answer_description", Type::Text, kLongTextLength},
                                   {f.key + ".question_id", Type::Number}};
            for (const Field& part : parts) {
                if (auto fault = checkValue(part, answer.value(part.key.mid(f.key.size() + 1)))) {
                    return fault;
                }
            }
        }
        return std::nullopt;
    }
    }
    // Reached only for an enum value outside the listed cases.
    return std::nullopt;
}

// Bodies with more than 256 keys fail at once. QJsonObject iterates keys in sorted order, so the
// "first" fault reported is the alphabetically first failing key. Keys that field() does not know
// pass once their bounds hold.
std::optional<QString> WireSchema::check(const QJsonObject& body) const {
    if (body.size() > kMaxKeys) {
        return QStringLiteral("The request has too many fields");
    }
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (auto fault = checkBounds(it.key(), it.value(), 1)) {
            return fault;
        }
        if (const Field* f = field(it.key())) {
            if (auto fault = checkValue(*f, it.value())) {
                return fault;
            }
        }
    }
    return std::nullopt;
}

// The original JSON value is kept whenever nothing converts, so a non-text value passes through
// unchanged, and so does unknown or Text-typed input. check() then judges the result.
QJsonObject WireSchema::typed(const QJsonObject& textFields) const {
    QJsonObject typedFields;
    for (auto it = textFields.begin(); it != textFields.end(); ++it) {
        const Field* f = field(it.key());
        const QString text = it.value().toString();
        QJsonValue value = it.value();
        // Id values become doubles too, so a form's "42" turns into 42.
        if (f != nullptr && (f->type == Type::Number || f->type == Type::Id)) {
            bool ok = false;
            const double number = text.trimmed().toDouble(&ok);
            if (ok) {
                value = number;
            }
        } else if (f != nullptr && f->type == Type::Boolean) {
            // Case is ignored after trimming: "Yes", " TRUE " and "1" give true, while something
            // like "maybe" stays as text.
            const QString lowered = text.trimmed().toLower();
            if (lowered == "1" || lowered == "true" || lowered == "yes") {
                value = true;
            } else if (lowered == "0" || lowered == "false" || lowered == "no") {
                value = false;
            }
        }
        typedFields.insert(it.key(), value);
    }
    return typedFields;
}

} // namespace cutivo::platform
