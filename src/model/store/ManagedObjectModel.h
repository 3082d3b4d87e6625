#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include "model/store/EntityDescription.h"

namespace cutivo {

// One version of the entity model. Built with ModelBuilder, then finalised.
class ManagedObjectModel {
public:
    explicit ManagedObjectModel(QString versionName = {});

    const QString& versionName() const { return versionName_; }
    const EntityDescription* entity(const QString& name) const;
    const QMap<QString, EntityDescription>& entities() const { return entities_; }
    EntityDescription& declare(const QString& name, const QString& parent, bool isAbstract);

    // Resolves inheritance and inverse links; false with a reason when the declaration is wrong.
    bool finalise(QString* error = nullptr);
    bool isFinalised() const { return finalised_; }

    // A digest of everything that shapes the stored layout: equal digests mean a store written
    // by one model can be opened by the other without migration.
    const QByteArray& versionHash() const { return hash_; }
    bool isKindOf(const QString& entity, const QString& ancestor) const;

private:
    void resolve(EntityDescription& entity);
    QByteArray computeHash() const;

    QString versionName_;
    QMap<QString, EntityDescription> entities_;
    QByteArray hash_;
    bool finalised_ = false;
};

// Small declaration language for model versions.
class ModelBuilder {
public:
    explicit ModelBuilder(ManagedObjectModel& model) : model_(model) {}

    ModelBuilder& entity(const QString& name, const QString& parent = {});
    ModelBuilder& abstractEntity(const QString& name, const QString& parent = {});

    ModelBuilder& integer(const QString& name, QVariant defaultValue = {});
    ModelBuilder& real(const QString& name, QVariant defaultValue = {});
    ModelBuilder& boolean(const QString& name, QVariant defaultValue = {});
    ModelBuilder& text(const QString& name, QVariant defaultValue = {});
    ModelBuilder& date(const QString& name);
    ModelBuilder& picture(const QString& name);
    ModelBuilder& secure(const QString& name);
    // An index of the current entity's rows (its subentities' too) whose `column` is `value`.
    ModelBuilder& partialIndex(const QString& column, qint64 value);

    ModelBuilder& toOne(const QString& name, const QString& destination, const QString& inverse,
                        DeleteRule rule = DeleteRule::Nullify);
    ModelBuilder& toMany(const QString& name, const QString& destination, const QString& inverse,
                         DeleteRule rule = DeleteRule::Nullify);
    ModelBuilder& orderedToMany(const QString& name, const QString& destination,
                                const QString& inverse, DeleteRule rule = DeleteRule::Nullify);

private:
    ModelBuilder& add(const QString& name, AttributeType type, QVariant defaultValue);
    ModelBuilder& relate(RelationshipDescription relationship);

    ManagedObjectModel& model_;
    EntityDescription* current_ = nullptr;
};

} // namespace cutivo
