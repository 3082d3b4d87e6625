/*
 * Holds the seven biopsy types in an index-ordered table, built once on first use. Indices outside
 * 0..6 give an empty stored value, and the display text is that stored value localised.
 */
#include "clinical/BiopsyTypeVocabulary.h"

#include <QtGlobal>

#include "clinical/ClinicalText.h"

namespace cutivo {

namespace {

// The strings are only marked for translation and stay English here, because the English word is
// what gets stored.
constexpr const char* kValues[] = {
    QT_TRANSLATE_NOOP("Clinical", "Punch"),
    QT_TRANSLATE_NOOP("Clinical", "Shave"),
    QT_TRANSLATE_NOOP("Clinical", "Incisional"),
    QT_TRANSLATE_NOOP("Clinical", "Exisional"),
    QT_TRANSLATE_NOOP("Clinical", "Curattage"),
    QT_TRANSLATE_NOOP("Clinical", "Needle aspiration"),
    QT_TRANSLATE_NOOP("Clinical", "Saucerization"),
};

QStringList buildValues() {
    QStringList values;
    for (const char* value : kValues) {
        values.append(QString::fromLatin1(value));
    }
    return values;
}

} // namespace

const QStringList& BiopsyTypeVocabulary::values() {
    static const QStringList table = buildValues();
    return table;
}

bool BiopsyTypeVocabulary::isBiopsyType(qint64 index) {
    return index >= 0 && index < values().size();
}

QString BiopsyTypeVocabulary::storedValue(qint64 index) {
    // Example: -1 or 7 fails the range check and yields an empty string.
    return isBiopsyType(index) ? values().at(static_cast<int>(index)) : QString();
}

QString BiopsyTypeVocabulary::displayText(qint64 index) {
    return ClinicalText::localized(storedValue(index));
}

} // namespace cutivo
