/*
 * Builds and extends the SQL schema from the model: a metadata table, an objects table, and one
 * table per concrete entity with a column for each attribute and each to-one relationship.
 * createOrExtend only adds what is missing (tables, columns, indexes) and never drops or retypes
 * anything. It records the model's version in the metadata table last. PersistentStore runs it
 * inside one transaction, so a failed step leaves the schema as it was.
 */
#include "model/store/StoreSchema.h"

#include "model/store/SqliteDatabase.h"

namespace cutivo {

QString StoreSchema::quoted(const QString& identifier) {
    QString escaped = identifier;
    // Embedded double quotes are doubled, so a"b becomes "a""b".
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString StoreSchema::orderColumn(const QString& relationship) {
    // For a relationship named patient the position column is patient__order.
    return relationship + QStringLiteral("__order");
}

bool StoreSchema::hasOrderColumn(const ManagedObjectModel& model,
                                 const RelationshipDescription& r) {
    // Only the to-one side of an ordered to-many relationship stores the child's position; a
    // missing destination entity or inverse gives no order column.
    if (r.toMany) {
        return false;
    }
    const EntityDescription* destination = model.entity(r.destination);
    const RelationshipDescription* inverse =
        destination != nullptr ? destination->relationship(r.inverse) : nullptr;
    return inverse != nullptr && inverse->toMany && inverse->ordered;
}

QString StoreSchema::sqlType(AttributeType type) {
    switch (type) {
    case AttributeType::Integer:
    case AttributeType::Boolean:
        return QStringLiteral("INTEGER");
    case AttributeType::Double:
    // Dates are REAL because they are bound as seconds since 1970 with a fractional part.
    case AttributeType::Date:
        return QStringLiteral("REAL");
    case AttributeType::Text:
        return QStringLiteral("TEXT");
    case AttributeType::Picture:
    case AttributeType::Secure:
        return QStringLiteral("BLOB");
    }
    // Reached only for a value outside the listed enumerators.
    return QStringLiteral("BLOB");
}

QStringList StoreSchema::columnsOf(const ManagedObjectModel& model,
                                   const EntityDescription& entity) {
    QStringList columns;
    // Column order: attributes, then each to-one relationship followed by its order column when it
    // has one; to-many relationships keep no column here.
    for (const auto& attribute : entity.attributes()) {
        columns << attribute.name;
    }
    for (const auto& relationship : entity.relationships()) {
        if (relationship.toMany) {
            continue;
        }
        columns << relationship.name;
        if (hasOrderColumn(model, relationship)) {
            columns << orderColumn(relationship.name);
        }
    }
    return columns;
}

namespace {

// Column type plus the attribute's default, so rows that predate a column read its default.
QString columnType(const EntityDescription& entity, const QString& column) {
    const auto* attribute = entity.attribute(column);
    // Relationship and order columns are not attributes and hold ids or positions, so they are
    // INTEGER.
    if (attribute == nullptr) {
        return QStringLiteral("INTEGER");
    }
    QString type = StoreSchema::sqlType(attribute->type);
    const QVariant& value = attribute->defaultValue;
    if (!value.isValid() || value.isNull()) {
        return type;
    }
    switch (attribute->type) {
    case AttributeType::Integer:
    case AttributeType::Boolean:
        return type + QStringLiteral(" DEFAULT %1").arg(value.toLongLong());
    case AttributeType::Double:
        return type + QStringLiteral(" DEFAULT %1").arg(value.toDouble());
    case AttributeType::Text: {
        QString text = value.toString();
        // Single quotes are doubled, so it's becomes the literal 'it''s'.
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        return type + QStringLiteral(" DEFAULT '%1'").arg(text);
    }
    // Dates, pictures and secure values get no default.
    default:
        return type;
    }
}

} // namespace

bool StoreSchema::createOrExtend(SqliteDatabase& db, const ManagedObjectModel& model,
                                 QString* error) {
    auto fail = [&db, error]() {
        if (error != nullptr) {
            *error = db.lastError();
        }
        return false;
    };
    // Each CREATE and ALTER also empties the connection's statement cache, through
    // SqliteDatabase::execute.
    if (!db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (key TEXT PRIMARY KEY, value)")
                        .arg(quoted(kMetadataTable))) ||
        !db.execute(
            QStringLiteral(
                "CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY, entity TEXT NOT NULL)")
                .arg(quoted(kObjectsTable)))) {
        return fail();
    }
    for (const auto& entity : model.entities()) {
        if (entity.isAbstract()) {
            continue;
        }
        const QString table = entity.tableName();
        const QStringList wanted = columnsOf(model, entity);
        if (!db.hasTable(table)) {
            // A new table gets every wanted column at once, each with its type and default.
            QStringList definitions{QStringLiteral("id INTEGER PRIMARY KEY")};
            for (const auto& column : wanted) {
                definitions << quoted(column) + QLatin1Char(' ') + columnType(entity, column);
            }
            if (!db.execute(QStringLiteral("CREATE TABLE %1 (%2)")
                                .arg(quoted(table), definitions.join(QStringLiteral(", "))))) {
                return fail();
            }
        } else {
            // Existing columns are left as they are; only missing ones are added, with their
            // defaults.
            const QStringList existing = db.columns(table);
            for (const auto& column : wanted) {
                if (!existing.contains(column) &&
                    !db.execute(
                        QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                            .arg(quoted(table), quoted(column), columnType(entity, column)))) {
                    return fail();
                }
            }
        }
        // ssid and uuid are indexed only when the entity has such an attribute; to-one
        // relationships always are, since each has a column in wanted.
        QStringList indexed{QStringLiteral("ssid"), QStringLiteral("uuid")};
        for (const auto& relationship : entity.relationships()) {
            if (!relationship.toMany) {
                indexed << relationship.name;
            }
        }
        for (const auto& column : indexed) {
            if (!wanted.contains(column)) {
                continue;
            }
            // For entity Patient and column uuid the index is I_Patient_uuid; IF NOT EXISTS makes
            // a rerun harmless.
            const QString index = QStringLiteral("I_%1_%2").arg(entity.name(), column);
            if (!db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                .arg(quoted(index), quoted(table), quoted(column)))) {
                return fail();
            }
        }
        // Ordered children are read and appended by their position under the parent; without
        // the position in the index each append would read every sibling's row, pictures included.
        for (const auto& relationship : entity.relationships()) {
            if (relationship.toMany || !hasOrderColumn(model, relationship)) {
                continue;
            }
            const QString index =
                QStringLiteral("I_%1_%2_order").arg(entity.name(), relationship.name);
            if (!db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3, %4)")
                                .arg(quoted(index), quoted(table), quoted(relationship.name),
                                     quoted(orderColumn(relationship.name))))) {
                return fail();
            }
        }
    }
    // Partial indexes come in a second pass, after every entity's table exists.
    for (const auto& entity : model.entities()) {
        if (entity.isAbstract()) {
            continue;
        }
        for (const auto& partial : entity.partialIndexes()) {
            // partial.value goes into both the name and the WHERE clause as it stands: column x
            // with value 1 gives I_E_x_is_1 ... WHERE "x" = 1.
            const QString index = QStringLiteral("I_%1_%2_is_%3")
                                      .arg(entity.name(), partial.column)
                                      .arg(partial.value);
            if (!db.execute(
                    QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3) WHERE %3 = %4")
                        .arg(quoted(index), quoted(entity.tableName()), quoted(partial.column))
                        .arg(partial.value))) {
                return fail();
            }
        }
    }
    // The version is written only after every table and index is in place, so a store records a
    // hash only for a schema it fully has.
    return writeMetadata(db, model) || fail();
}

bool StoreSchema::writeMetadata(SqliteDatabase& db, const ManagedObjectModel& model) {
    // INSERT OR REPLACE overwrites the row of the same key, so a rerun leaves one row per key.
    const QString sql = QStringLiteral("INSERT OR REPLACE INTO %1 (key, value) VALUES (?, ?)")
                            .arg(quoted(kMetadataTable));
    // The hash is stored as Latin-1 text; StoreMetadata::read turns it back with toLatin1().
    return db.execute(sql, {QStringLiteral("version_name"), model.versionName()}) &&
           db.execute(sql,
                      {QStringLiteral("version_hash"), QString::fromLatin1(model.versionHash())});
}

} // namespace cutivo
