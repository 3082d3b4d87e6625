/*
 * Builds PatientInfo values from patient search responses, which use either snake_case or
 * camelCase keys. listFromSearchResponse picks the key set from the first element and reads every
 * element with it. fromSearchResult fills the typed fields and keeps a rawJSON map. In that map,
 * keys are renamed to attributes by the wire mapping, dates are parsed, and picture and signature
 * keys are dropped. name and title build display text from the parsed fields.
 */
#include "app/PatientInfo.h"

#include <QSet>

#include "core/ServerDates.h"
#include "link/SocketUtilHelper.h"
#include "sync/WireMapping.h"

namespace cutivo {
namespace {

struct ResultKeys {
    const char* firstName;
    const char* lastName;
    const char* healthNo;
    const char* birthDate;
    const char* uuid;
};

// Both styles share "email", "ssid", "gender" and "permission", which are read by those literal
// names.
constexpr ResultKeys kSnakeCaseKeys{"first_name", "last_name", "health_no", "dob", "sync_uuid"};
constexpr ResultKeys kCamelCaseKeys{"firstName", "lastName", "healthNo", "birthDate", "uuid"};

QString text(const QVariantMap& element, const char* key) {
    const QVariant value = element.value(QString::fromLatin1(key));
    // A missing or null value gives an empty string.
    return value.isNull() ? QString() : value.toString();
}

qint64 number(const QVariantMap& element, const char* key, qint64 fallback) {
    bool ok = false;
    // A missing or non-numeric value gives the fallback, which is -1 for every field read here.
    const qint64 value = element.value(QString::fromLatin1(key)).toLongLong(&ok);
    return ok ? value : fallback;
}

bool isNonEmptyText(const QVariant& value) {
    // Only a non-empty string counts, so a numeric or null date is ignored.
    return value.typeId() == QMetaType::QString && !value.toString().isEmpty();
}

// A received date as its attribute value, or an invalid date when the key is to be left out.
QDateTime receivedDate(const QString& key, const QVariant& value) {
    if (!isNonEmptyText(value)) {
        return {};
    }
    // "dob" uses the birth-date parser; "last_modified" and "last_visited_date" use the
    // last-modified parser.
    if (key == QLatin1String("dob")) {
        return ServerDates::dateFromBirthDateString(value.toString());
    }
    return ServerDates::dateForLastModified(value.toString());
}

bool isDateKey(const QString& key) {
    return key == QLatin1String("dob") || key == QLatin1String("last_modified") ||
           key == QLatin1String("last_visited_date");
}

bool isLeftOut(const QString& key) {
    return key == QLatin1String("profile_picture") || key == QLatin1String("consent_signature");
}

} // namespace

QList<PatientInfo> PatientInfo::listFromSearchResponse(const QVariant& content) {
    if (content.typeId() != QMetaType::QVariantList) {
        return {};
    }
    const QVariantList elements = content.toList();
    if (elements.isEmpty()) {
        return {};
    }
    // The first element decides the key style for all elements: if it has "firstName", each one is
    // read with camelCase keys.
    const bool camelCase = elements.first().toMap().contains(QStringLiteral("firstName"));
    QList<PatientInfo> results;
    results.reserve(elements.size());
    for (const QVariant& element : elements) {
        // Elements that are not maps are skipped, so the result may be shorter than the response.
        if (element.typeId() == QMetaType::QVariantMap) {
            results.append(fromSearchResult(element.toMap(), camelCase));
        }
    }
    return results;
}

PatientInfo PatientInfo::fromSearchResult(const QVariantMap& element, bool camelCaseKeys) {
    const ResultKeys& keys = camelCaseKeys ? kCamelCaseKeys : kSnakeCaseKeys;
    PatientInfo info;
    info.firstName = text(element, keys.firstName);
    info.lastName = text(element, keys.lastName);
    info.healthNo = text(element, keys.healthNo);
    info.email = text(element, "email");
    info.uuid = text(element, keys.uuid);
    info.ssid = number(element, "ssid", -1);
    info.gender = number(element, "gender", -1);
    info.permission = number(element, "permission", -1);
    const QVariant born = element.value(QString::fromLatin1(keys.birthDate));
    if (isNonEmptyText(born)) {
        info.birthDate = ServerDates::dateFromBirthDateString(born.toString());
    }
    info.rawJSON = rawJsonFromSearchResult(element);
    return info;
}

// Mapped keys are stored under their attribute names and win over an unmapped key of the same
// name (the link conversion adds an empty "uuid" that must not replace "sync_uuid").
QVariantMap PatientInfo::rawJsonFromSearchResult(const QVariantMap& element) {
    static const QHash<QString, QString> mapping = WireMapping::responseMappingDictionary();
    // Image values are converted by the link helper before any key is mapped.
    const QVariantMap values = SocketUtilHelper::handleImageValues(element);
    QVariantMap raw;
    QSet<QString> mapped;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString& key = it.key();
        if (isLeftOut(key)) {
            continue;
        }
        const auto attribute = mapping.constFind(key);
        if (attribute == mapping.cend()) {
            // QVariantMap iterates in key order, so an unmapped key may come before or after the
            // mapped key that claims the same attribute. Either way the mapped value wins: a later
            // unmapped key is skipped here, and an earlier one is overwritten by insert.
            if (!mapped.contains(key)) {
                raw.insert(key, it.value());
            }
            continue;
        }
        mapped.insert(*attribute);
        if (!isDateKey(key)) {
            raw.insert(*attribute, it.value());
            continue;
        }
        const QDateTime date = receivedDate(key, it.value());
        if (date.isValid()) {
            raw.insert(*attribute, date);
        } else {
            // An empty or unparsable date removes the attribute, including a value an earlier
            // unmapped key of that name put there.
            raw.remove(*attribute);
        }
    }
    return raw;
}

QString PatientInfo::name() const {
    // Unlike title, name is not trimmed: an empty last name leaves a trailing space.
    return firstName + QLatin1Char(' ') + lastName;
}

QString PatientInfo::title() const {
    if (firstName.isEmpty() && lastName.isEmpty()) {
        // With no name, the email is used only when it contains '@'; otherwise the health number
        // is used, which may be empty.
        return email.contains(QLatin1Char('@')) ? email : healthNo;
    }
    // A last name of a single space counts as none; for example first "Ann" and last " " give
    // "Ann".
    if (!lastName.isEmpty() && lastName != QLatin1String(" ")) {
        return (firstName + QLatin1Char(' ') + lastName).trimmed();
    }
    return firstName;
}

} // namespace cutivo
