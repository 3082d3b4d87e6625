#pragma once

#include <QString>
#include <QVariantMap>

namespace cutivo {

// One of the up to three named diagnoses of a composition: a name typed by the doctor
// (category 0, id 0) or a record chosen from the platform's diagnosis catalogue.
struct NamedDiagnosis {
    qint64 category = 0;
    QString name;
    qint64 id = 0;

    static NamedDiagnosis typed(const QString& name, qint64 id = 0) { return {0, name, id}; }
    // A catalogue search result: "category", "name" and "id".
    static NamedDiagnosis fromSearchResult(const QVariantMap& record) {
        return {record.value(QStringLiteral("category")).toLongLong(),
                record.value(QStringLiteral("name")).toString(),
                record.value(QStringLiteral("id")).toLongLong()};
    }
    bool isEmpty() const { return category == 0 && name.isEmpty() && id == 0; }
    bool operator==(const NamedDiagnosis&) const = default;
};

} // namespace cutivo
