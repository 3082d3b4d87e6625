#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace cutivo {

class ManagedObject;
class ManagedObjectContext;

// One attribute's place on the wire. An empty key means "not sent" or "not received"; a dotted
// sent key is a member of a nested object; a dotted attribute is read through a relationship.
struct WireField {
    QString attribute;
    QString sentKey;
    QString receivedKey;
};

// The request and response table of one entity, with its identification attributes.
struct EntityWireMapping {
    QString entity;
    QList<WireField> fields;
    QStringList identification;

    const WireField* fieldForAttribute(const QString& attribute) const;
    // Attributes whose local change makes a record due for upload.
    QStringList requestAttributes() const;
};

// The fixed wire tables of every synchronised entity, and the conversions they drive.
class WireMapping {
public:
    // None for entities that never travel.
    static const EntityWireMapping* forEntity(const QString& entity);

    // The record as sent: mapped attributes with values, dates as ISO 8601 UTC with "Z".
    static QJsonObject requestJson(const ManagedObject& object);
    // The stored record a received one stands for: the one with its platform id, else the one
    // this store created under its local id and that has no other platform id. `ok` is false
    // when the store could not be read (never "none found").
    struct StoredMatch {
        bool ok = false;
        ManagedObject* object = nullptr;
        QString error;
    };
    static StoredMatch findStored(ManagedObjectContext& context, const QString& entity,
                                  const QJsonObject& record);
    // Finds the stored record (findStored), or creates one, and writes every received mapped
    // key into it unless it keeps its local changes. Keys absent from the record are left
    // alone. None, with the reason in `error`, when the store could not be read.
    static ManagedObject* applyResponse(ManagedObjectContext& context, const QString& entity,
                                        const QJsonObject& record, QString* error = nullptr);
    // The second half of applyResponse, for a match found beforehand (none: a new record).
    static ManagedObject* applyToMatch(ManagedObjectContext& context, const QString& entity,
                                       ManagedObject* stored, const QJsonObject& record);
    // A stored record whose local changes are not uploaded yet (synced 0 or 2) and are later
    // than the received "last_modified" keeps its values; a pull leaves it due.
    static bool keepsLocalChanges(const ManagedObject& stored, const QJsonObject& record);
    // Writes the received mapped keys into a given record.
    static void applyValues(ManagedObject& object, const QJsonObject& record);
    // The platform's answer to an upload, written into the record sent: keys only the platform
    // gives (its id, server fields) always; a key that was sent only while the record still
    // holds the value sent, so an edit made while the upload was in flight survives (and the
    // record stays due). The deletion mark stays the client's.
    static void applyUploadAnswer(ManagedObject& object, const QJsonObject& sent,
                                  const QJsonObject& answer);
    // The received-key table of Patient as JSON key -> attribute.
    static QHash<QString, QString> responseMappingDictionary();

    // Received dates: ISO 8601 with any offset, or seconds since 1970.
    static QDateTime readDate(const QJsonValue& value);
    static QString writeDate(const QDateTime& date);
};

} // namespace cutivo
