/*
 * Holds one version of the entity model. declare() records each entity's own members, and
 * ModelBuilder fills them in through chained calls on the entity declared last. finalise() must
 * then run: it resolves inheritance into each entity's full attribute and relationship lists,
 * lists its concrete kinds, checks every relationship and computes the digest. Any later declare()
 * clears the finalised flag, so finalise() has to run again.
 */
#include "model/store/ManagedObjectModel.h"

#include <QCryptographicHash>

namespace cutivo {

ManagedObjectModel::ManagedObjectModel(QString versionName) : versionName_(std::move(versionName)) {}

const EntityDescription* ManagedObjectModel::entity(const QString& name) const {
    const auto it = entities_.constFind(name);
    return it == entities_.cend() ? nullptr : &it.value();
}

// Declaring a name again replaces the earlier description with a fresh one, which drops any
// members already added under that name.
EntityDescription& ManagedObjectModel::declare(const QString& name, const QString& parent,
                                               bool isAbstract) {
    finalised_ = false;
    return entities_[name] = EntityDescription(name, parent, isAbstract);
}

// Reads the ancestry that resolve() fills, which lists the entity itself first, so an entity
// counts as a kind of itself. An unknown name is never a kind of anything.
bool ManagedObjectModel::isKindOf(const QString& entity, const QString& ancestor) const {
    const EntityDescription* description = this->entity(entity);
    return description != nullptr && description->ancestry().contains(ancestor);
}

// Walks from the entity up its parents. For Photo < Media < Item, ancestry becomes [Photo, Media,
// Item], while chain, built by prepending, is [Item, Media, Photo]. Inherited members therefore
// come before the entity's own, and each ancestor's members keep the positions they have in that
// ancestor's own resolved lists.
void ManagedObjectModel::resolve(EntityDescription& entity) {
    entity.ancestry_.clear();
    QList<const EntityDescription*> chain;
    // The walk also ends when a parent name is not declared, because entity() then gives null;
    // finalise() rejects that case before any entity is resolved.
    for (const EntityDescription* e = &entity; e != nullptr; e = this->entity(e->parentName())) {
        chain.prepend(e);
        entity.ancestry_.append(e->name());
        if (e->parentName().isEmpty()) {
            break;
        }
    }
    entity.attributes_.clear();
    entity.relationships_.clear();
    entity.partialIndexes_.clear();
    // Only each ancestor's own lists are read, never its resolved ones, so the entities can be
    // resolved in any order.
    for (const EntityDescription* e : chain) {
        entity.attributes_.append(e->ownAttributes());
        entity.relationships_.append(e->ownRelationships());
        entity.partialIndexes_.append(e->ownPartialIndexes());
    }
    // Rebuilt after the lists are combined, so each name maps to its position in the root-first
    // list.
    entity.attributeIndex_.clear();
    entity.relationshipIndex_.clear();
    for (int i = 0; i < entity.attributes_.size(); ++i) {
        entity.attributeIndex_.insert(entity.attributes_[i].name, i);
    }
    for (int i = 0; i < entity.relationships_.size(); ++i) {
        entity.relationshipIndex_.insert(entity.relationships_[i].name, i);
    }
}

// A failure returns before the digest is computed and leaves the model unfinalised. A bad
// relationship is found only after every entity was resolved, so those entities keep their new
// lists.
bool ManagedObjectModel::finalise(QString* error) {
    auto fail = [error](const QString& reason) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    };
    for (auto& entity : entities_) {
        if (!entity.parentName().isEmpty() && !entities_.contains(entity.parentName())) {
            return fail(QStringLiteral("%1: unknown parent %2").arg(entity.name(), entity.parentName()));
        }
    }
    for (auto& entity : entities_) {
        resolve(entity);
    }
    // Each entity's concrete list holds every non-abstract entity descending from it: itself first
    // when it is concrete, then the others in the map's name order. For example, abstract Media
    // with Photo and Video gives [Photo, Video].
    for (auto& entity : entities_) {
        entity.concrete_.clear();
        for (const auto& other : entities_) {
            if (!other.isAbstract() && other.ancestry().contains(entity.name())) {
                if (other.name() == entity.name()) {
                    entity.concrete_.prepend(other.name());
                } else {
                    entity.concrete_.append(other.name());
                }
            }
        }
    }
    // Every relationship names an existing destination and a mirrored inverse; to-many
    // relationships must be the inverse of a to-one (the store keeps the link on the to-one side).
    for (const auto& entity : entities_) {
        // Only own relationships are checked, so an inherited one is checked once, at the entity
        // that declares it. The inverse is looked up among the destination's resolved
        // relationships, so it may be inherited.
        for (const auto& relationship : entity.ownRelationships()) {
            const EntityDescription* destination = this->entity(relationship.destination);
            if (destination == nullptr) {
                return fail(QStringLiteral("%1.%2: unknown destination")
                                .arg(entity.name(), relationship.name));
            }
            const RelationshipDescription* inverse = destination->relationship(relationship.inverse);
            if (inverse == nullptr) {
                return fail(QStringLiteral("%1.%2: unknown inverse %3")
                                .arg(entity.name(), relationship.name, relationship.inverse));
            }
            if (relationship.toMany && inverse->toMany) {
                return fail(QStringLiteral("%1.%2: many-to-many links are not supported")
                                .arg(entity.name(), relationship.name));
            }
        }
    }
    hash_ = computeHash();
    finalised_ = true;
    return true;
}

// Feeds one text line per entity and per own member, in the map's name order, so declaration order
// does not change the digest. Defaults, delete rules and the version name are not fed in, so
// changing only those keeps the digest equal. The result is SHA-256 in hex, 64 characters.
QByteArray ManagedObjectModel::computeHash() const {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const auto& entity : entities_) {
        hash.addData(QStringLiteral("E %1<%2%3\n")
                         .arg(entity.name(), entity.parentName(),
                              entity.isAbstract() ? QStringLiteral("!") : QString())
                         .toUtf8());
        for (const auto& attribute : entity.ownAttributes()) {
            hash.addData(QStringLiteral("A %1:%2\n")
                             .arg(attribute.name)
                             .arg(static_cast<int>(attribute.type))
                             .toUtf8());
        }
        for (const auto& relationship : entity.ownRelationships()) {
            hash.addData(QStringLiteral("R %1>%2/%3 %4%5\n")
                             .arg(relationship.name, relationship.destination, relationship.inverse)
                             .arg(relationship.toMany ? 1 : 0)
                             .arg(relationship.ordered ? 1 : 0)
                             .toUtf8());
        }
        for (const auto& index : entity.ownPartialIndexes()) {
            hash.addData(QStringLiteral("P %1=%2\n").arg(index.column).arg(index.value).toUtf8());
        }
    }
    return hash.result().toHex();
}

// Member calls add to the entity declared here until the next entity() or abstractEntity(), so one
// of these must run before any member call.
ModelBuilder& ModelBuilder::entity(const QString& name, const QString& parent) {
    current_ = &model_.declare(name, parent, false);
    return *this;
}

ModelBuilder& ModelBuilder::abstractEntity(const QString& name, const QString& parent) {
    current_ = &model_.declare(name, parent, true);
    return *this;
}

ModelBuilder& ModelBuilder::partialIndex(const QString& column, qint64 value) {
    current_->addPartialIndex({column, value});
    return *this;
}

ModelBuilder& ModelBuilder::add(const QString& name, AttributeType type, QVariant defaultValue) {
    current_->addAttribute({name, type, std::move(defaultValue)});
    return *this;
}

ModelBuilder& ModelBuilder::integer(const QString& name, QVariant defaultValue) {
    return add(name, AttributeType::Integer, std::move(defaultValue));
}
ModelBuilder& ModelBuilder::real(const QString& name, QVariant defaultValue) {
    return add(name, AttributeType::Double, std::move(defaultValue));
}
ModelBuilder& ModelBuilder::boolean(const QString& name, QVariant defaultValue) {
    return add(name, AttributeType::Boolean, std::move(defaultValue));
}
ModelBuilder& ModelBuilder::text(const QString& name, QVariant defaultValue) {
    return add(name, AttributeType::Text, std::move(defaultValue));
}
// Dates, pictures and secure values take no default value.
ModelBuilder& ModelBuilder::date(const QString& name) { return add(name, AttributeType::Date, {}); }
ModelBuilder& ModelBuilder::picture(const QString& name) {
    return add(name, AttributeType::Picture, {});
}
ModelBuilder& ModelBuilder::secure(const QString& name) {
    return add(name, AttributeType::Secure, {});
}

ModelBuilder& ModelBuilder::relate(RelationshipDescription relationship) {
    current_->addRelationship(std::move(relationship));
    return *this;
}

// The two flags are toMany, then ordered: a to-one sets neither, and orderedToMany sets both.
ModelBuilder& ModelBuilder::toOne(const QString& name, const QString& destination,
                                  const QString& inverse, DeleteRule rule) {
    return relate({name, destination, inverse, false, false, rule});
}
ModelBuilder& ModelBuilder::toMany(const QString& name, const QString& destination,
                                   const QString& inverse, DeleteRule rule) {
    return relate({name, destination, inverse, true, false, rule});
}
ModelBuilder& ModelBuilder::orderedToMany(const QString& name, const QString& destination,
                                          const QString& inverse, DeleteRule rule) {
    return relate({name, destination, inverse, true, true, rule});
}

} // namespace cutivo
