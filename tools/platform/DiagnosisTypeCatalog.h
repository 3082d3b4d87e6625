#pragma once

#include <QJsonArray>
#include <QString>

namespace cutivo::platform {

// The named diagnoses offered by the diagnosis-type search: records {"id", "name", "category"}.
class DiagnosisTypeCatalog {
public:
    // Entries whose name contains the keyword, ignoring case; at most kMaxResults.
    static QJsonArray search(const QString& keyword);

    static constexpr int kMaxResults = 20;
};

} // namespace cutivo::platform
