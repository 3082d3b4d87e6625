#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace cutivo {

enum class AttributeType { Integer, Double, Boolean, Text, Date, Picture, Secure };

// Pictures and secure values are stored encrypted and read lazily.
inline bool isTransformed(AttributeType type) {
    return type == AttributeType::Picture || type == AttributeType::Secure;
}

struct AttributeDescription {
    QString name;
    AttributeType type = AttributeType::Text;
    QVariant defaultValue; // invalid: absent
};

enum class DeleteRule { Nullify, Cascade };

// An index over the rows whose integer column holds one value (a "pending" mark, say): it stays
// as small as the number of such rows, so finding them never reads the whole table.
struct PartialIndexDescription {
    QString column;
    qint64 value = 0;
};

struct RelationshipDescription {
    QString name;
    QString destination;
    QString inverse;
    bool toMany = false;
    bool ordered = false;
    DeleteRule deleteRule = DeleteRule::Nullify;
};

// One entity of a model version: its own and inherited attributes and relationships.
class EntityDescription {
public:
    EntityDescription() = default;
    EntityDescription(QString name, QString parent, bool isAbstract);

    const QString& name() const { return name_; }
    const QString& parentName() const { return parent_; }
    bool isAbstract() const { return abstract_; }

    void addAttribute(AttributeDescription attribute);
    void addRelationship(RelationshipDescription relationship);
    void addPartialIndex(PartialIndexDescription index) {
        ownPartialIndexes_.append(std::move(index));
    }

    // Own declarations only.
    const QList<AttributeDescription>& ownAttributes() const { return ownAttributes_; }
    const QList<RelationshipDescription>& ownRelationships() const { return ownRelationships_; }
    const QList<PartialIndexDescription>& ownPartialIndexes() const { return ownPartialIndexes_; }

    // Inherited first, then own; filled by the model once the tree is known.
    const QList<AttributeDescription>& attributes() const { return attributes_; }
    const QList<RelationshipDescription>& relationships() const { return relationships_; }
    const QList<PartialIndexDescription>& partialIndexes() const { return partialIndexes_; }
    int attributeIndex(const QString& name) const { return attributeIndex_.value(name, -1); }
    int relationshipIndex(const QString& name) const { return relationshipIndex_.value(name, -1); }
    const AttributeDescription* attribute(const QString& name) const;
    const RelationshipDescription* relationship(const QString& name) const;
    bool hasProperty(const QString& name) const {
        return attributeIndex(name) >= 0 || relationshipIndex(name) >= 0;
    }

    // Concrete entities at or below this one (itself first when concrete).
    const QStringList& concreteSubentities() const { return concrete_; }
    const QStringList& ancestry() const { return ancestry_; } // itself, parent, ... root

    QString tableName() const { return QStringLiteral("Z_") + name_; }

private:
    friend class ManagedObjectModel;
    QString name_;
    QString parent_;
    bool abstract_ = false;
    QList<AttributeDescription> ownAttributes_;
    QList<RelationshipDescription> ownRelationships_;
    QList<AttributeDescription> attributes_;
    QList<RelationshipDescription> relationships_;
    QList<PartialIndexDescription> ownPartialIndexes_;
    QList<PartialIndexDescription> partialIndexes_;
    QHash<QString, int> attributeIndex_;
    QHash<QString, int> relationshipIndex_;
    QStringList concrete_;
    QStringList ancestry_;
};

} // namespace cutivo
