#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace cutivo {

class ManagedObject;
class SyncEntity;

// Builders of the link's messages and the conversions of values that cross the link.
class SocketUtilHelper {
public:
    static QVariantMap deviceNameDictionary(const QString& userEmail);
    static QVariantMap devicePlatformDictionary();
    static QVariantMap queryDeviceNameDictionary();
    static QVariantMap showObjectDictionaryForSyncEntity(const SyncEntity& entity);
    // A record message: class, attributes, owner identifiers, picture bytes record and links.
    // Without `fullImage` an image's bytes record travels without its picture.
    static QVariantMap createDictionaryForSyncEntity(const SyncEntity& entity, qint64 doctorSsid,
                                                     bool fullImage = true);
    static QVariantMap createResponseDictionarySuccess(bool success, const QString& reason,
                                                       const QString& className,
                                                       const QVariant& ssid, const QString& uuid);
    static QVariantMap appendSocketDataType(const QString& kind, QVariantMap dictionary);

    // Every attribute of a record by name, converted for the link.
    static QVariantMap attributeDictionary(const ManagedObject& object);
    // Pictures under "thumbnail", "pictureThumbnail" and "data" become TIFF bytes, other
    // pictures are removed, byte strings become pictures, an absent "uuid" becomes empty text.
    static QVariantMap handleImageValues(const QVariantMap& values);

    // The message without its bulky and secret values, for log lines.
    static QVariantMap strippedForLog(const QVariantMap& message);
    // What a log line may say about a message: its type, class and record ids, the number of
    // records it carries and the names (not values) of its other keys.
    static QString summaryForLog(const QVariantMap& message);
    // Compact one-line text of a value for log lines.
    static QString describe(const QVariant& value);
    static QString describe(const QVariantMap& message) { return describe(QVariant(message)); }

    // Removes the top-level keys whose value is null.
    static QVariantMap withoutNulls(const QVariantMap& message);
};

} // namespace cutivo
