#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

#include "model/store/EntityDescription.h"
#include "model/store/ObjectsChange.h"

namespace cutivo {

class ManagedObjectContext;

// One record of the store, registered once in its context (identity map). Attributes and
// relationships are reached by name; entity classes add typed accessors on top.
class ManagedObject {
public:
    ManagedObject() = default;
    virtual ~ManagedObject() = default;
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    qint64 objectId() const { return id_; }
    const EntityDescription& entity() const { return *entity_; }
    const QString& entityName() const { return entity_->name(); }
    ManagedObjectContext* context() const { return context_; }
    bool isKindOf(const QString& entityName) const;

    bool isInserted() const { return state_ == State::Inserted; }
    bool isDeleted() const { return state_ == State::Deleted; }

    // Attributes. Setting records a change; the primitive form is silent (stored, not reported).
    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void setPrimitiveValue(const QString& key, const QVariant& value);
    bool hasAttribute(const QString& key) const { return entity_->attributeIndex(key) >= 0; }

    // To-one relationships.
    ManagedObject* object(const QString& relationship) const;
    void setObject(const QString& relationship, ManagedObject* destination);
    void setPrimitiveObject(const QString& relationship, ManagedObject* destination);

    // To-many relationships (ordered ones in their order, others in store order).
    QList<ManagedObject*> objects(const QString& relationship) const;
    void addObject(const QString& relationship, ManagedObject* destination);
    void removeObject(const QString& relationship, ManagedObject* destination);

    // Keys changed (reported, not silent) since the last save, with their new values.
    const ChangeMap& changedValues() const { return savedChanges_; }

    // Typed reads used by entity classes.
    qint64 integerValue(const QString& key, qint64 fallback = 0) const;
    double doubleValue(const QString& key, double fallback = 0.0) const;
    bool boolValue(const QString& key) const { return value(key).toBool(); }
    QString textValue(const QString& key) const { return value(key).toString(); }
    QDateTime dateValue(const QString& key) const { return value(key).toDateTime(); }

private:
    friend class ManagedObjectContext;
    enum class State { Registered, Inserted, Deleted };

    void attach(ManagedObjectContext* context, const EntityDescription* entity, qint64 id);
    void setAttribute(int index, const QVariant& value, bool report);
    void setToOne(int index, ManagedObject* destination, bool report);
    void assignToOne(int index, qint64 destinationId, bool report);
    static QVariant normalised(AttributeType type, const QVariant& value);
    void recordChange(const QString& key, const ChangedValue& change);
    void markDirty();

    ManagedObjectContext* context_ = nullptr;
    const EntityDescription* entity_ = nullptr;
    qint64 id_ = 0;
    State state_ = State::Registered;
    bool written_ = false;   // a row exists in the store (committed or in the open transaction)
    bool committed_ = false; // a row exists in the last committed state
    bool dirty_ = false;     // in-memory state differs from the row
    bool queuedForNotification_ = false;
    bool unsaved_ = false;
    mutable std::vector<QVariant> values_;
    mutable std::vector<bool> loaded_; // transformed attributes are read on first use
    std::vector<bool> dirtyAttributes_;
    std::vector<qint64> toOne_;
    std::vector<qint64> order_;
    std::vector<bool> dirtyRelationships_;
    ChangeMap pendingChanges_; // since the last notification
    ChangeMap savedChanges_;   // since the last save
};

} // namespace cutivo
