#pragma once

#include <QStringList>

namespace cutivo {

// The biopsy types, index 0 to 6 (-1 is none). The stored value is the English word exactly
// as listed, spelling included, because records on the platform carry it.
class BiopsyTypeVocabulary {
public:
    static constexpr int kNone = -1;

    static const QStringList& values();
    static bool isBiopsyType(qint64 index);
    // The value written to `Diagnosis.biopsyType`; empty for none.
    static QString storedValue(qint64 index);
    static QString displayText(qint64 index);
};

} // namespace cutivo
