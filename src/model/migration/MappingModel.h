#pragma once

#include <QHash>
#include <QString>

namespace cutivo {

// How a store of one model version becomes the next. Every destination column is copied from the
// same-named source column, or takes its default; `expressions` replaces that with an SQL
// expression over the source row, per entity and column.
struct MappingModel {
    QString sourceVersion;
    QString destinationVersion;
    QHash<QString, QHash<QString, QString>> expressions;
};

} // namespace cutivo
