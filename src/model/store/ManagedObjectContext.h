#pragma once

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "model/store/FetchRequest.h"
#include "model/store/ManagedObject.h"
#include "model/store/ObjectsChange.h"
#include "model/store/PersistentStore.h"
#include "model/store/SaveFailure.h"
#include "model/store/TransformedValueCache.h"
#include "model/store/ValueTransformer.h"

namespace cutivo {

// The working context: one object per row (identity map), change tracking and transactional save.
// Pending edits are written into an open SQLite transaction before every query, so queries see
// them; save() commits that transaction.
class ManagedObjectContext : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<ManagedObject>()>;

    explicit ManagedObjectContext(PersistentStore& store, QObject* parent = nullptr);
    ~ManagedObjectContext() override;

    const ManagedObjectModel& model() const { return store_.model(); }
    PersistentStore& store() { return store_; }

    // Entity classes register how their objects are made; others get plain ManagedObjects.
    void registerClass(const QString& entity, Factory factory);
    void setTransformer(AttributeType type, std::shared_ptr<ValueTransformer> transformer);
    std::shared_ptr<const ValueTransformer> transformer(AttributeType type) const {
        return transformers_.value(static_cast<int>(type));
    }

    ManagedObject* insertNewObject(const QString& entity);
    template <typename T> T* insert() { return static_cast<T*>(insertNewObject(T::kEntityName)); }
    // Physical deletion (applied at save), following the relationships' delete rules.
    void deleteObject(ManagedObject* object);

    ManagedObject* existingObject(qint64 objectId);
    // Empty on error; the reason goes to `error` when given.
    QList<ManagedObject*> fetch(const FetchRequest& request, QString* error = nullptr);
    qint64 count(const FetchRequest& request);
    // Whether any record matches: stops at the first row and makes no object.
    bool exists(const FetchRequest& request);
    template <typename T> QList<T*> fetchAs(const FetchRequest& request, QString* error = nullptr) {
        QList<T*> typed;
        for (ManagedObject* object : fetch(request, error)) {
            typed.append(static_cast<T*>(object));
        }
        return typed;
    }

    bool hasChanges() const;
    // Posts the objects-did-change notification for changes made since the previous one.
    void processPendingChanges();
    // Commits every pending edit in one transaction; on failure the edits stay in memory and
    // lastSaveFailure() says why. A picture or secure value that cannot be encrypted fails the
    // save: nothing is stored in its place.
    bool save(QString* error = nullptr);
    SaveFailure lastSaveFailure() const { return lastSaveFailure_; }
    // Drops every edit since the last commit: the open transaction is rolled back, objects
    // inserted since are gone (they read as deleted), the others read their stored values again.
    // No change notification is posted for the dropped edits.
    void rollback();
    // Whether pictures and secure values can be encrypted and read now (the key is at hand).
    // While not, stored ones read as absent: nothing read from them may be sent anywhere.
    bool canEncrypt() const;

    // Reads one picture or secure attribute of many objects at once (a screen full of
    // thumbnails): the stored bytes in a few queries, decrypted side by side on worker
    // threads, kept in the cache so that reading each value afterwards costs nothing. Values
    // already loaded or cached are left as they are.
    void prefetchTransformed(const QList<ManagedObject*>& objects, const QString& attribute);

    // Reads one picture or secure attribute without holding up this thread: the stored bytes
    // are read here, decrypted on a worker thread, and `done` runs later on this context's
    // thread with the value (invalid when absent or unreadable), kept in the cache as a read
    // would keep it. A value in memory or in the cache, or one that only this thread can read,
    // is handed at once, inside the call. Nothing runs once the context is gone. A value
    // written meanwhile is read again here, so `done` never sees bytes older than the store's.
    using TransformedValueDone = std::function<void(const QVariant& value)>;
    void readTransformedInBackground(const ManagedObject* object, const QString& attribute,
                                     TransformedValueDone done);
    // Whether a picture or secure attribute holds a value, without decrypting it; false while
    // stored values cannot be read (no key).
    bool hasTransformedValue(const ManagedObject* object, const QString& attribute);

    // Decrypted values read from the store (a fixed budget of bytes, least recently used out).
    TransformedValueCache& transformedCache() { return cache_; }

signals:
    void objectsDidChange(const cutivo::ObjectsChange& change);
    // A save failed; emitted after the edits were put back as pending.
    void saveFailed(cutivo::SaveFailure failure, const QString& reason);

private:
    friend class ManagedObject;

    // Columns of a row in the order objects are filled from it: attributes that are not
    // transformed, then each to-one relationship with its order column ("0" when it has none).
    struct RowLayout {
        QStringList columns;
        QString select;
        QList<int> attributes;
        QList<int> relationships;
    };
    const RowLayout& rowLayout(const EntityDescription& entity);
    void fillFromRow(ManagedObject* object, const RowLayout& layout, const SqliteStatement& row,
                     int firstColumn);
    ManagedObject* materialise(const QString& entity, qint64 id);
    ManagedObject* create(const EntityDescription& entity, qint64 id);
    bool loadRow(ManagedObject* object);
    QVariant loadTransformed(const ManagedObject* object, int attributeIndex);
    void forgetTransformed(const ManagedObject* object, int attributeIndex);
    void releaseTransformed(ManagedObject* object);
    SaveFailure failureOfStore() const;
    QList<ManagedObject*> relatedObjects(const ManagedObject* object,
                                         const RelationshipDescription& relationship);
    qint64 nextOrder(const ManagedObject* parent, const RelationshipDescription& relationship);

    void noteChanged(ManagedObject* object);
    void scheduleNotification();
    bool flush(QString* error = nullptr);
    bool writeObject(ManagedObject* object);
    // None when a picture or secure value cannot be encrypted (noted in unstorable_).
    std::optional<QVariant> storedForm(const ManagedObject* object, int attributeIndex);
    void applyDeleteRules(ManagedObject* object);
    // Runs a fetch's SQL text over the entity's rows; its objects in the rows' order.
    QList<ManagedObject*> fetchRows(const EntityDescription& entity, const QString& sql,
                                    const QVariantList& binds, QString* error);

    PersistentStore& store_;
    QHash<QString, Factory> factories_;
    QHash<int, std::shared_ptr<ValueTransformer>> transformers_;
    std::unordered_map<qint64, std::unique_ptr<ManagedObject>> objects_;
    std::vector<std::unique_ptr<ManagedObject>> removed_; // deleted and saved; kept for callers
    QList<ManagedObject*> dirty_;        // to write at the next flush
    QList<ManagedObject*> unsaved_;      // written or pending since the last commit
    QList<ManagedObject*> notifyInserted_;
    QList<ManagedObject*> notifyUpdated_;
    QList<ManagedObject*> notifyDeleted_;
    // Objects with a value that could not be encrypted at the last flush; a save retries them
    // and fails while any remains.
    QList<ManagedObject*> unstorable_;
    SaveFailure unstorableReason_ = SaveFailure::None;
    SaveFailure lastSaveFailure_ = SaveFailure::None;
    TransformedValueCache cache_;
    QHash<const EntityDescription*, RowLayout> layouts_;
    // SQL texts built once per entity and per relationship, so faults and fetches format none.
    struct QueryTexts;
    std::unique_ptr<QueryTexts> queryTexts_;
    // Background reads of stored values still on a worker thread; a later read of the same
    // value waits for the same decryption.
    struct SharedReads;
    std::unique_ptr<SharedReads> sharedReads_;
    quint64 transformedWrites_ = 0; // pictures and secure values written so far
    bool notificationScheduled_ = false;
    bool notifying_ = false;
};

} // namespace cutivo

Q_DECLARE_METATYPE(cutivo::ObjectsChange)
