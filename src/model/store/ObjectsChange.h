#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace cutivo {

class ManagedObject;

// One entry of a change map: the new value, and whether the key names a relationship
// (the value is then the new destination's object id, or null for to-many changes).
struct ChangedValue {
    QVariant value;
    bool isRelationship = false;
};

using ChangeMap = QHash<QString, ChangedValue>;

// Payload of the context's objects-did-change notification.
struct ObjectsChange {
    QList<ManagedObject*> inserted;
    QList<ManagedObject*> updated;
    QList<ManagedObject*> deleted;
    // Changed keys of each updated (and inserted) object since the previous notification.
    QHash<const ManagedObject*, ChangeMap> changes;

    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
    ChangeMap changesOf(const ManagedObject* object) const { return changes.value(object); }
};

} // namespace cutivo
