#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "link/LinkSession.h"

namespace cutivo {

class ManagedObject;
class Patient;
class SyncEntity;
class ImageToDataTransformer;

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

    struct Incoming {
        QVariantMap message;
        Pictures pictures;
    };

    explicit LinkObjectImporter(LinkSession session)
        : session_(std::move(session)) {}

    // The classes the peer may create or update.
    static bool isImportableClass(const QString& className);
    // Decodes the picture bytes of a record message; touches no store, safe on any thread.
    // With the store's picture transformer, the bytes to store are made ahead too: TIFF bytes
    // that read back as the decoded picture are kept as they came, others are encoded.
    static Pictures decodePictures(const QVariantMap& message,
                                   const ImageToDataTransformer* transformer = nullptr);

    // Imports the records in their order and commits them together, answering each in order
    // (a record may name a parent sent earlier in the same batch). A record that fails its
    // checks is refused alone. When the common commit fails, nothing of it stays; then, unless
    // the whole store is failing (full disk, locked key store, busy store: every record is
    // answered with a failure), the records are stored again one by one, so a record the store
    // refuses fails alone. The screens are told only of what was committed.
    QList<QVariantMap> importBatch(const QList<Incoming>& batch);
    QVariantMap importObject(const QVariantMap& message, const Pictures& pictures) {
        return importBatch({Incoming{message, pictures}}).first();
    }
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

    // Checks one record and writes it into the context (not yet committed); `staged` tells
    // whether it was written.
    QVariantMap stage(const QVariantMap& message, const Pictures& pictures, bool* staged);
    static QVariantMap failureOf(const QVariantMap& message, const char* reason);
    // Stages the records and commits them; the indexes of the stored records, or none when the
    // commit failed (the context is then rolled back).
    std::optional<QList<qsizetype>> stageAndCommit(const QList<Incoming>& batch,
                                                   QList<QVariantMap>* responses);
    void notifyStored(const QList<Incoming>& batch, const QList<qsizetype>& stored);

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
    // `posted` (when given) holds the notifications without user information already posted.
    void notifyUIUpdates(const QString& className, const QVariantMap& values,
                         QSet<QString>* posted = nullptr);

    LinkSession session_;
    // The parent found for the record being staged: its checks and its link look it up three
    // times, and nothing in between adds or removes records. Kept only while one record is
    // staged.
    struct ParentMemo {
        bool active = false;
        bool valid = false;
        QString parentClass;
        QVariant ssid;
        QVariant uuid;
        ManagedObject* parent = nullptr;
    };
    ParentMemo parentMemo_;
};

} // namespace cutivo
