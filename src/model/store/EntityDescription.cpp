/*
 * Records an entity's own attributes and relationships and looks properties up by name in the full
 * inherited-plus-own lists, returning a pointer into them or null for an unknown name.
 */
#include "model/store/EntityDescription.h"

namespace cutivo {

EntityDescription::EntityDescription(QString name, QString parent, bool isAbstract)
    : name_(std::move(name))
    , parent_(std::move(parent))
    , abstract_(isAbstract) {}

// Only the own list grows here; attributes() and the name index change only when the model
// rebuilds them.
void EntityDescription::addAttribute(AttributeDescription attribute) {
    ownAttributes_.append(std::move(attribute));
}

void EntityDescription::addRelationship(RelationshipDescription relationship) {
    ownRelationships_.append(std::move(relationship));
}

const AttributeDescription* EntityDescription::attribute(const QString& name) const {
    const int index = attributeIndex(name);
    return index < 0 ? nullptr : &attributes_[index];
}

const RelationshipDescription* EntityDescription::relationship(const QString& name) const {
    const int index = relationshipIndex(name);
    return index < 0 ? nullptr : &relationships_[index];
}

} // namespace cutivo
