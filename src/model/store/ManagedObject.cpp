/*
 * Gives one store record its in-memory state and access by name. Attribute values and to-one links
 * live in vectors indexed like the entity's full lists, while to-many relationships are not held
 * at all but queried through the context from the members' to-one columns. Each setter marks what
 * changed and puts the object on the context's dirty and unsaved lists; the reporting forms also
 * record the change for notifications and changedValues(), and one-to-one links are kept
 * consistent on both sides.
 */
#include "model/store/ManagedObject.h"

#include <QImage>
#include <QTimeZone>

#include "log/Log.h"
#include "model/store/ManagedObjectContext.h"
#include "model/store/StoreSchema.h"

namespace cutivo {

// Sizes every per-index vector to the entity's full lists, so the indexes the entity hands out
// address them directly. All attributes start loaded with invalid values and links start at 0 (no
// object) until the context fills defaults or a row.
void ManagedObject::attach(ManagedObjectContext* context, const EntityDescription* entity,
                           qint64 id) {
    context_ = context;
    entity_ = entity;
    id_ = id;
    const auto attributes = static_cast<size_t>(entity->attributes().size());
    const auto relationships = static_cast<size_t>(entity->relationships().size());
    values_.assign(attributes, QVariant());
    loaded_.assign(attributes, true);
    dirtyAttributes_.assign(attributes, false);
    toOne_.assign(relationships, 0);
    order_.assign(relationships, 0);
    dirtyRelationships_.assign(relationships, false);
}

// ancestry() starts with the entity itself, so an object is a kind of its own entity and of every
// ancestor, never of a subentity.
bool ManagedObject::isKindOf(const QString& entityName) const {
    return entity_->ancestry().contains(entityName);
}

// Brings a value to one representation per type. Invalid and null input both become an invalid
// variant (absent). For example, the text "42" on an Integer attribute becomes the qint64 42, and
// a local time on a Date attribute becomes the same instant in UTC; pictures and secure values are
// kept exactly as given.
QVariant ManagedObject::normalised(AttributeType type, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    switch (type) {
    case AttributeType::Integer:
        return QVariant::fromValue<qint64>(value.toLongLong());
    case AttributeType::Double:
        return value.toDouble();
    case AttributeType::Boolean:
        return value.toBool();
    case AttributeType::Text:
        return value.toString();
    case AttributeType::Date: {
        // An invalid date is no date; stored as such it would read back as a real time.
        const QDateTime date = value.toDateTime();
        return date.isValid() ? QVariant(date.toUTC()) : QVariant();
    }
    case AttributeType::Picture:
    case AttributeType::Secure:
        return value;
    }
    return value;
}

// An unknown key is logged and reads as an invalid variant. A transformed attribute that is not
// loaded is never kept here: each call goes to the context, which serves it from its cache or
// decrypts it from the store.
QVariant ManagedObject::value(const QString& key) const {
    const int index = entity_->attributeIndex(key);
    if (index < 0) {
        LOG_ERROR("{} has no attribute {}", entityName().toStdString(), key.toStdString());
        return {};
    }
    const auto i = static_cast<size_t>(index);
    if (!loaded_[i]) {
        // Stored pictures and secure values are decrypted on use and kept by the context's
        // bounded cache, not by the object.
        return context_->loadTransformed(this, index);
    }
    return values_[i];
}

void ManagedObject::setValue(const QString& key, const QVariant& value) {
    const int index = entity_->attributeIndex(key);
    if (index < 0) {
        LOG_ERROR("{} has no attribute {}", entityName().toStdString(), key.toStdString());
        return;
    }
    setAttribute(index, value, true);
}

void ManagedObject::setPrimitiveValue(const QString& key, const QVariant& value) {
    const int index = entity_->attributeIndex(key);
    if (index < 0) {
        LOG_ERROR("{} has no attribute {}", entityName().toStdString(), key.toStdString());
        return;
    }
    setAttribute(index, value, false);
}

// A deleted object ignores every write. For a transformed attribute not yet loaded, the context's
// cached decrypted copy is dropped first so it cannot outlive the new value; marking it loaded
// then makes value() return values_ directly, and the dirty flag puts its column into the next
// write.
void ManagedObject::setAttribute(int index, const QVariant& value, bool report) {
    if (isDeleted()) {
        return;
    }
    const auto i = static_cast<size_t>(index);
    const AttributeDescription& attribute = entity_->attributes()[index];
    values_[i] = normalised(attribute.type, value);
    if (!loaded_[i]) {
        context_->forgetTransformed(this, index);
    }
    loaded_[i] = true;
    dirtyAttributes_[i] = true;
    markDirty();
    if (report) {
        recordChange(attribute.name, {values_[i], false});
    }
}

// The stored id is resolved through the context, which returns the registered object or reads it
// from the store; 0 means no link.
ManagedObject* ManagedObject::object(const QString& relationship) const {
    const int index = entity_->relationshipIndex(relationship);
    if (index < 0 || entity_->relationships()[index].toMany) {
        LOG_ERROR("{} has no to-one relationship {}", entityName().toStdString(),
                  relationship.toStdString());
        return nullptr;
    }
    const qint64 id = toOne_[static_cast<size_t>(index)];
    return id == 0 ? nullptr : context_->existingObject(id);
}

void ManagedObject::setObject(const QString& relationship, ManagedObject* destination) {
    const int index = entity_->relationshipIndex(relationship);
    if (index < 0 || entity_->relationships()[index].toMany) {
        LOG_ERROR("{} has no to-one relationship {}", entityName().toStdString(),
                  relationship.toStdString());
        return;
    }
    setToOne(index, destination, true);
}

// Unlike setObject, an unknown or to-many name is ignored without a log.
void ManagedObject::setPrimitiveObject(const QString& relationship, ManagedObject* destination) {
    const int index = entity_->relationshipIndex(relationship);
    if (index < 0 || entity_->relationships()[index].toMany) {
        return;
    }
    setToOne(index, destination, false);
}

// Stores the raw link only, without the other side or the order column; a cleared link is recorded
// with an invalid value.
void ManagedObject::assignToOne(int index, qint64 destinationId, bool report) {
    const auto i = static_cast<size_t>(index);
    toOne_[i] = destinationId;
    dirtyRelationships_[i] = true;
    markDirty();
    if (report) {
        recordChange(entity_->relationships()[index].name,
                     {destinationId == 0 ? QVariant() : QVariant(destinationId), true});
    }
}

// A deleted source or destination ignores the call, as does setting the link already held. When
// the inverse is an ordered to-many, the link gets the next order number among the destination's
// members; every other link stores order 0.
void ManagedObject::setToOne(int index, ManagedObject* destination, bool report) {
    if (isDeleted() || (destination != nullptr && destination->isDeleted())) {
        return;
    }
    const RelationshipDescription& relationship = entity_->relationships()[index];
    ManagedObject* old = object(relationship.name);
    if (old == destination) {
        return;
    }
    const EntityDescription* target = context_->model().entity(relationship.destination);
    const RelationshipDescription* inverse = target->relationship(relationship.inverse);
    const bool oneToOne = inverse != nullptr && !inverse->toMany;

    qint64 order = 0;
    if (destination != nullptr && inverse != nullptr && inverse->toMany && inverse->ordered) {
        order = context_->nextOrder(destination, relationship);
    }
    assignToOne(index, destination == nullptr ? 0 : destination->objectId(), report);
    order_[static_cast<size_t>(index)] = order;

    // One-to-one: both old partners lose their link. For example, moving A from B to C while C was
    // linked to D leaves A and C linked to each other and B and D pointing at nothing.
    if (oneToOne) {
        if (old != nullptr) {
            old->assignToOne(old->entity().relationshipIndex(relationship.inverse), 0, report);
        }
        if (destination != nullptr) {
            const int back = destination->entity().relationshipIndex(relationship.inverse);
            ManagedObject* previous = destination->object(relationship.inverse);
            if (previous != nullptr && previous != this) {
                previous->assignToOne(previous->entity().relationshipIndex(relationship.name), 0,
                                      report);
            }
            destination->assignToOne(back, objectId(), report);
        }
    } else if (inverse != nullptr && report) {
        if (old != nullptr) {
            old->recordChange(inverse->name, {QVariant(), true});
        }
        if (destination != nullptr) {
            destination->recordChange(inverse->name, {QVariant(), true});
        }
    }
}

// Not cached: each call runs a query through the context, which first writes pending changes, so
// unsaved links are included.
QList<ManagedObject*> ManagedObject::objects(const QString& relationship) const {
    const RelationshipDescription* description = entity_->relationship(relationship);
    if (description == nullptr || !description->toMany) {
        LOG_ERROR("{} has no to-many relationship {}", entityName().toStdString(),
                  relationship.toStdString());
        return {};
    }
    return context_->relatedObjects(this, *description);
}

// Membership lives in the member's to-one column, so adding points the destination's inverse at
// this object, which also takes it out of a previous owner's set.
void ManagedObject::addObject(const QString& relationship, ManagedObject* destination) {
    const RelationshipDescription* description = entity_->relationship(relationship);
    if (description == nullptr || !description->toMany || destination == nullptr) {
        return;
    }
    destination->setObject(description->inverse, this);
}

// Only a member that currently points at this object is unlinked; removing a non-member changes
// nothing.
void ManagedObject::removeObject(const QString& relationship, ManagedObject* destination) {
    const RelationshipDescription* description = entity_->relationship(relationship);
    if (description == nullptr || !description->toMany || destination == nullptr) {
        return;
    }
    if (destination->object(description->inverse) == this) {
        destination->setObject(description->inverse, nullptr);
    }
}

qint64 ManagedObject::integerValue(const QString& key, qint64 fallback) const {
    const QVariant v = value(key);
    return v.isNull() ? fallback : v.toLongLong();
}

double ManagedObject::doubleValue(const QString& key, double fallback) const {
    const QVariant v = value(key);
    return v.isNull() ? fallback : v.toDouble();
}

// Recording a key again keeps only its latest value; pendingChanges_ empties at each notification,
// savedChanges_ at each successful save or rollback.
void ManagedObject::recordChange(const QString& key, const ChangedValue& change) {
    pendingChanges_.insert(key, change);
    savedChanges_.insert(key, change);
    context_->noteChanged(this);
}

// The flags keep the object at most once on each of the context's lists: dirty_ until a flush
// writes it, unsaved_ until a commit or rollback.
void ManagedObject::markDirty() {
    if (!dirty_) {
        dirty_ = true;
        context_->dirty_.append(this);
    }
    if (!unsaved_) {
        unsaved_ = true;
        context_->unsaved_.append(this);
    }
}

} // namespace cutivo
