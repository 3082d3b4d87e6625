#pragma once

#include <QString>
#include <QStringList>

#include "model/store/ManagedObjectModel.h"

namespace cutivo {

class SqliteDatabase;

// The SQLite layout of a model: a table per concrete entity holding its inherited columns,
// a store-wide object table and a metadata table.
class StoreSchema {
public:
    static constexpr const char* kObjectsTable = "Z_OBJECTS";
    static constexpr const char* kMetadataTable = "Z_METADATA";

    static QString quoted(const QString& identifier);
    static QString orderColumn(const QString& relationship);
    // Whether the to-one relationship keeps an order column (its inverse is ordered).
    static bool hasOrderColumn(const ManagedObjectModel& model, const RelationshipDescription& r);
    static QString sqlType(AttributeType type);

    // Column names of a concrete entity's table, without "id".
    static QStringList columnsOf(const ManagedObjectModel& model, const EntityDescription& entity);

    // Creates every missing table, column and index (also the way inferred migration adds what
    // a newer model declares). Nothing is dropped.
    static bool createOrExtend(SqliteDatabase& db, const ManagedObjectModel& model,
                               QString* error);

    // Metadata.
    static bool writeMetadata(SqliteDatabase& db, const ManagedObjectModel& model);
};

} // namespace cutivo
