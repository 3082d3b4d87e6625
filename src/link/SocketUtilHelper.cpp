/*
 * Builds the maps that travel over the link and the text used in log lines about them. The record
 * builder reads each attribute of a record by name and passes the result through
 * handleImageValues(), which turns pictures into TIFF bytes and byte strings into pictures. It
 * then adds owner, link and picture-record keys chosen by entity name. The log helpers work on
 * copies: strippedForLog() removes bulky or secret keys, summaryForLog() keeps ids and counts, and
 * describe() writes compact JSON in which bytes and pictures are only placeholders.
 */
#include "link/SocketUtilHelper.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include "log/Log.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/transform/ImageToDataTransformer.h"

namespace cutivo {
namespace {

// Only picture values under these keys are sent. handleImageValues() drops a picture under any
// other key.
const QStringList& pictureKeysOnTheLink() {
    static const QStringList keys{QStringLiteral("thumbnail"), QStringLiteral("pictureThumbnail"),
                                  QStringLiteral("data")};
    return keys;
}

// Besides picture bytes, these include the health number and password, which never reach a log
// line.
const QStringList& keysLeftOutOfLogs() {
    static const QStringList keys{
        QStringLiteral("thumbnail"), QStringLiteral("data"),  QStringLiteral("pictureThumbnail"),
        QStringLiteral("imageData"), QStringLiteral("image"), QStringLiteral("healthNo"),
        QStringLiteral("password")};
    return keys;
}

// QImageReader works out the format from the bytes themselves and returns a null image when they
// cannot be read.
QImage pictureFromBytes(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    return reader.read();
}

// The map is taken by value, so the caller's map stays as it is. Keys that are absent are ignored.
QVariantMap withoutKeys(QVariantMap map, const QStringList& keys) {
    for (const QString& key : keys) {
        map.remove(key);
    }
    return map;
}

// Recurses through maps and lists, so nested records are covered too. Byte strings become only
// their size (2048 bytes give "<2048 bytes>"), times become UTC ISO text with milliseconds, and
// pictures become a placeholder.
QJsonValue jsonOf(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            object.insert(it.key(), jsonOf(it.value()));
        }
        return object;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray array;
        for (const QVariant& element : value.toList()) {
            array.append(jsonOf(element));
        }
        return array;
    }
    case QMetaType::QByteArray:
        return QStringLiteral("<%1 bytes>").arg(value.toByteArray().size());
    case QMetaType::QDateTime:
        return value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    case QMetaType::QImage:
        return QStringLiteral("<picture>");
    default:
        return QJsonValue::fromVariant(value);
    }
}

// A null owner adds no owner keys at all, rather than empty ones.
void addOwner(QVariantMap& message, const SyncEntity* owner) {
    if (owner != nullptr) {
        message.insert(QStringLiteral("owner_ssid"), owner->ssid());
        message.insert(QStringLiteral("owner_uuid"), owner->uuidOrDefault());
    }
}

// Needs a non-null `bytes`; both callers check it first. Without fullImage, the other attributes
// of the bytes record still travel.
QVariantMap bytesRecord(const JPGImageData* bytes, bool fullImage) {
    QVariantMap values = SocketUtilHelper::attributeDictionary(*bytes);
    if (!fullImage) {
        values.remove(QStringLiteral("data"));
    }
    return values;
}

} // namespace

QVariantMap SocketUtilHelper::deviceNameDictionary(const QString& userEmail) {
    return {{QStringLiteral("socketDataType"), QStringLiteral("deviceName")},
            {QStringLiteral("data"), QSysInfo::machineHostName()},
            {QStringLiteral("user"), userEmail}};
}

QVariantMap SocketUtilHelper::devicePlatformDictionary() {
    return {{QStringLiteral("socketDataType"), QStringLiteral("devicePlatform")},
            {QStringLiteral("data"), 3}};
}

QVariantMap SocketUtilHelper::queryDeviceNameDictionary() {
    return {{QStringLiteral("socketDataType"), QStringLiteral("query")},
            {QStringLiteral("data"), QStringLiteral("deviceName")}};
}

// The identifiers sit under "data", not at the top level as in a record message.
QVariantMap SocketUtilHelper::showObjectDictionaryForSyncEntity(const SyncEntity& entity) {
    const QVariantMap data{{QStringLiteral("object_ssid"), entity.ssid()},
                           {QStringLiteral("object_uuid"), entity.uuidOrDefault()},
                           {QStringLiteral("class"), entity.entityName()}};
    return {{QStringLiteral("socketDataType"), QStringLiteral("showObject")},
            {QStringLiteral("data"), data}};
}

// The case is chosen by entity name, and each static_cast relies on that name matching the
// record's concrete class. A patient's owner is the doctor, given by ssid with an empty uuid, and
// a class not listed here gets no owner keys.
QVariantMap SocketUtilHelper::createDictionaryForSyncEntity(const SyncEntity& entity,
                                                            qint64 doctorSsid, bool fullImage) {
    QVariantMap message{{QStringLiteral("socketDataType"), QStringLiteral("object")},
                        {QStringLiteral("class"), entity.entityName()},
                        {QStringLiteral("data"), attributeDictionary(entity)}};
    const QString& name = entity.entityName();
    if (name == QLatin1String(Patient::kEntityName)) {
        message.insert(QStringLiteral("owner_ssid"), doctorSsid);
        message.insert(QStringLiteral("owner_uuid"), QString());
    } else if (name == QLatin1String(Mole::kEntityName)) {
        addOwner(message, static_cast<const Mole&>(entity).patient());
    } else if (name == QLatin1String(Checkup::kEntityName)) {
        addOwner(message, static_cast<const Checkup&>(entity).mole());
    } else if (name == QLatin1String(Image::kEntityName)) {
        const auto& image = static_cast<const Image&>(entity);
        addOwner(message, image.checkup());
        if (image.image() != nullptr) {
            message.insert(QStringLiteral("imageData"), bytesRecord(image.image(), fullImage));
        }
    } else if (name == QLatin1String(BodyPartImage::kEntityName)) {
        const auto& picture = static_cast<const BodyPartImage&>(entity);
        addOwner(message, picture.patient());
        if (picture.image() != nullptr) {
            message.insert(QStringLiteral("imageData"), bytesRecord(picture.image(), fullImage));
        }
    } else if (name == QLatin1String(Diagnosis::kEntityName)) {
        const auto& diagnosis = static_cast<const Diagnosis&>(entity);
        addOwner(message, diagnosis.checkup());
        if (const Diagnosis* referral = diagnosis.referredBy()) {
            message.insert(QStringLiteral("referredby_ssid"), referral->ssid());
            message.insert(QStringLiteral("referredby_uuid"), referral->uuidOrDefault());
        }
    }
    return message;
}

QVariantMap SocketUtilHelper::createResponseDictionarySuccess(bool success, const QString& reason,
                                                              const QString& className,
                                                              const QVariant& ssid,
                                                              const QString& uuid) {
    return {{QStringLiteral("socketDataType"), QStringLiteral("response")},
            {QStringLiteral("success"), success},
            {QStringLiteral("reason"), reason},
            {QStringLiteral("class"), className},
            {QStringLiteral("object_ssid"), ssid},
            {QStringLiteral("object_uuid"), uuid}};
}

// QVariantMap::insert replaces any socketDataType the map already had.
QVariantMap SocketUtilHelper::appendSocketDataType(const QString& kind, QVariantMap dictionary) {
    dictionary.insert(QStringLiteral("socketDataType"), kind);
    return dictionary;
}

// The values come from the entity description's attribute names, so relationship values are not
// included here.
QVariantMap SocketUtilHelper::attributeDictionary(const ManagedObject& object) {
    QVariantMap values;
    for (const AttributeDescription& attribute : object.entity().attributes()) {
        values.insert(attribute.name, object.value(attribute.name));
    }
    return handleImageValues(values);
}

// Converts in both directions in one pass. A byte string that is not a readable picture is left
// out with a warning, so its key is missing from the result.
QVariantMap SocketUtilHelper::handleImageValues(const QVariantMap& values) {
    QVariantMap converted;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QVariant& value = it.value();
        if (value.typeId() == QMetaType::QImage) {
            if (pictureKeysOnTheLink().contains(it.key())) {
                converted.insert(it.key(),
                                 ImageToDataTransformer::tiffRepresentation(value.value<QImage>()));
            }
        } else if (value.typeId() == QMetaType::QByteArray) {
            const QImage picture = pictureFromBytes(value.toByteArray());
            if (picture.isNull()) {
                LOG_WARNING("Picture bytes under {} could not be decoded", it.key().toStdString());
            } else {
                converted.insert(it.key(), picture);
            }
        } else {
            converted.insert(it.key(), value);
        }
    }
    const QString uuid = QStringLiteral("uuid");
    // After this, "uuid" is always present, as empty text when it was absent or null.
    if (!converted.contains(uuid) || converted.value(uuid).isNull()) {
        converted.insert(uuid, QString());
    }
    return converted;
}

// Stripping reaches the top level and one level into an "object" list. Elements of that list that
// are not maps are dropped with a warning.
QVariantMap SocketUtilHelper::strippedForLog(const QVariantMap& message) {
    QVariantMap stripped = withoutKeys(message, keysLeftOutOfLogs());
    const QString objectKey = QStringLiteral("object");
    if (message.value(objectKey).typeId() != QMetaType::QVariantList) {
        return stripped;
    }
    QVariantList objects;
    for (const QVariant& element : message.value(objectKey).toList()) {
        if (element.typeId() == QMetaType::QVariantMap) {
            objects.append(withoutKeys(element.toMap(), keysLeftOutOfLogs()));
        } else {
            LOG_WARNING("This dictionary was not valid for printing");
        }
    }
    stripped.insert(objectKey, objects);
    return stripped;
}

QString SocketUtilHelper::describe(const QVariant& value) {
    const QJsonValue json = jsonOf(value);
    if (json.isObject()) {
        // Maps and lists become compact JSON. A scalar becomes its plain text; for example, a
        // 5-byte array gives "<5 bytes>".
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    }
    if (json.isArray()) {
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    }
    return json.toVariant().toString();
}

// Only top-level values are checked; nulls inside nested maps or lists stay.
QVariantMap SocketUtilHelper::withoutNulls(const QVariantMap& message) {
    QVariantMap kept;
    for (auto it = message.cbegin(); it != message.cend(); ++it) {
        if (!it.value().isNull()) {
            kept.insert(it.key(), it.value());
        }
    }
    return kept;
}

// Values of listed keys are cut to 64 characters, lists show only their length, and any other key
// shows only its name. For example, {class: "Mole", data: …, object: [a, b]} gives "class=Mole
// object=[2 items] keys=data", in the map's key order with the names last.
QString SocketUtilHelper::summaryForLog(const QVariantMap& message) {
    static const QStringList shown{
        QStringLiteral("type"),        QStringLiteral("class"),      QStringLiteral("object_ssid"),
        QStringLiteral("object_uuid"), QStringLiteral("success"),    QStringLiteral("doctor_ssid"),
        QStringLiteral("app_version"), QStringLiteral("ssid"),       QStringLiteral("uuid")};
    QStringList parts;
    QStringList others;
    for (auto it = message.cbegin(); it != message.cend(); ++it) {
        if (shown.contains(it.key())) {
            parts << it.key() + QLatin1Char('=') + it.value().toString().left(64);
        } else if (it.value().typeId() == QMetaType::QVariantList) {
            parts << QStringLiteral("%1=[%2 items]").arg(it.key()).arg(it.value().toList().size());
        } else {
            others << it.key();
        }
    }
    if (!others.isEmpty()) {
        parts << QStringLiteral("keys=") + others.join(QLatin1Char(','));
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace cutivo
