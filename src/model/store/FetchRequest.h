#pragma once

#include <QString>
#include <QVariantList>

namespace cutivo {

// A query over one entity (and its subentities). `where` and `orderBy` are SQL over the entity's
// columns (attributes and to-one relationships by name, plus "id"); values go in `binds` only.
struct FetchRequest {
    QString entity;
    QString where;
    QVariantList binds;
    QString orderBy;
    int limit = -1;

    static FetchRequest all(const QString& entity) { return FetchRequest{entity}; }
};

} // namespace cutivo
