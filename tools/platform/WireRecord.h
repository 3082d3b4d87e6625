#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>

#include "PlatformStore.h"

namespace cutivo::platform {

// Conversion between stored records and their JSON form on the wire.
class WireRecord {
public:
    // The record as pulls answer it: its fields plus "ssid", "sync_uuid", "last_modified",
    // "is_deleted" and the raw parent keys of its kind ("patient_id", "mole_id", ...).
    static QJsonObject toWire(const StoredRecord& record);
    // The fields of an upload worth keeping: only the entity's wire fields, with bookkeeping,
    // call parameters and secrets removed,
    // a diagnosis turned from its sent form into its received form.
    static QJsonObject fieldsFromUpload(const QString& kind, const QJsonObject& body);
    // A multipart text field as the JSON value its key carries (number, boolean or text).
    static QJsonValue typedField(const QString& key, const QString& text);

    // "2017-03-09T14:05:00Z": dates inside records.
    static QString isoDate(qint64 ms);
    // "2017-03-09 14:05:00+00:00": the "last_modified" of referral connections.
    static QString connectionDate(qint64 ms);
    // "last_date" and other query dates, read from standard form decoding: "yyyy-MM-dd
    // HH:mm:ss +00:00" or ISO 8601. A zone whose "+" arrived as a blank (sent unencoded) is
    // unreadable. Milliseconds since 1970, none when unreadable.
    static std::optional<qint64> parseQueryDate(const QString& text);
};

} // namespace cutivo::platform
