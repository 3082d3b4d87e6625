#pragma once

#include <QString>
#include <QVariantMap>

#include "link/LinkSession.h"

namespace cutivo {

class ManagedObject;
class SyncEntity;

// Stores a record the peer sent ("object" message) and builds the answer ("response").
class LinkObjectImporter {
public:
    explicit LinkObjectImporter(LinkSession session)
        : session_(std::move(session)) {}

    // The classes the peer may create or update.
    static bool isImportableClass(const QString& className);

    QVariantMap importObject(const QVariantMap& message);
    // Empty when the record may be stored, else the reason it may not.
    QString validateDictionaryForNecessaryValues(const QVariantMap& message);

private:
    struct Outcome {
        bool sendDiagnosis = false;
    };
    ManagedObject* parentOf(const QVariantMap& message, const QString& parentClass);
    bool exists(const QString& className, const QVariant& ssid, const QVariant& uuid);
    QString checkParents(const QString& className, const QVariantMap& message);
    SyncEntity* storeRecord(const QString& className, const QVariantMap& values);
    Outcome linkToParent(SyncEntity& record, const QVariantMap& message);
    void linkPatient(SyncEntity& patient, const QVariantMap& message);
    void attachPictureBytes(SyncEntity& owner, const QVariantMap& message);
    void markHeldByPhone(SyncEntity& record);
    void notifyUIUpdates(const QString& className, const QVariantMap& values);

    LinkSession session_;
};

} // namespace cutivo
