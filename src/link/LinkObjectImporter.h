#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "link/LinkSession.h"

namespace cutivo {

class ManagedObject;
class Patient;
class SyncEntity;

// Stores a record the peer sent ("object" message) and builds the answer ("response").
//
// The phone may only touch records of patients the logged-in doctor owns or shares; a new
// patient from the phone becomes the doctor's own. The phone never sets a record's platform
// id, sync flags or picture address, never moves a record to another parent, and never changes
// a grant. "Success" is answered only for a record stored whole: an unknown class, a missing
// key, a value of the wrong type, a picture that cannot be decoded or a failed save are
// answered with a failure and its reason, so the phone sends the record again later.
class LinkObjectImporter {
public:
    // Pictures of a record message, decoded ahead of the import (on a worker thread): by
    // attribute name, "imageData." prefixed for the picture bytes record.
    struct Pictures {
        QHash<QString, QImage> decoded;
        QString error;
    };

    explicit LinkObjectImporter(LinkSession session)
        : session_(std::move(session)) {}

    // The classes the peer may create or update.
    static bool isImportableClass(const QString& className);
    // Decodes the picture bytes of a record message; touches no store, safe on any thread.
    static Pictures decodePictures(const QVariantMap& message);

    QVariantMap importObject(const QVariantMap& message, const Pictures& pictures);
    QVariantMap importObject(const QVariantMap& message) {
        return importObject(message, decodePictures(message));
    }
    // Empty when the record may be stored, else the reason it may not.
    QString validateDictionaryForNecessaryValues(const QVariantMap& message);

private:
    struct Outcome {
        bool sendDiagnosis = false;
    };
    using Values = QVariantMap;

    ManagedObject* parentOf(const QVariantMap& message, const QString& parentClass);
    bool exists(const QString& className, const QVariant& ssid, const QVariant& uuid);
    QString checkParents(const QString& className, const QVariantMap& message);
    // The attributes to set, or the reason the values cannot be taken.
    std::optional<Values> valuesFor(const QString& entity, const QVariantMap& data,
                                    const Pictures& pictures, const QString& prefix,
                                    QString* reason);
    QString checkScope(const QString& className, const QVariantMap& message,
                       ManagedObject* existing);
    bool mayTouch(const Patient* patient);
    Outcome linkToParent(SyncEntity& record, const QVariantMap& message, bool isNew);
    void linkNewRecord(SyncEntity& record, ManagedObject* parent);
    void attachPictureBytes(SyncEntity& owner, const Values& bytesValues, const QString& bytesUuid);
    void markHeldByPhone(SyncEntity& record);
    void notifyUIUpdates(const QString& className, const QVariantMap& values);

    LinkSession session_;
};

} // namespace cutivo
