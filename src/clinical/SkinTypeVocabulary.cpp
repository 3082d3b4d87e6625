/*
 * Holds the six skin-type rows as English label and description pairs, turns them once into an
 * entry table numbered 0 to 5 in row order, and answers lookups by that number with the localised
 * text. An out-of-range value falls back to a dash label or an empty description.
 */
#include "clinical/SkinTypeVocabulary.h"

#include <QtGlobal>

#include "clinical/ClinicalText.h"

namespace cutivo {

namespace {

struct Row {
    const char* label;
    const char* description;
};

// QT_TRANSLATE_NOOP only marks these strings for the translation tools and leaves them in English;
// translation happens at lookup time through ClinicalText::localized.
constexpr Row kRows[] = {
    {QT_TRANSLATE_NOOP("Clinical", "I"),
     QT_TRANSLATE_NOOP("Clinical",
                       "Pale white skin, Celtic-type, very light Caucasian, Scandinavian")},
    {QT_TRANSLATE_NOOP("Clinical", "II"),
     QT_TRANSLATE_NOOP("Clinical", "White skin, Caucasian, light-skinned European")},
    {QT_TRANSLATE_NOOP("Clinical", "III"),
     QT_TRANSLATE_NOOP("Clinical", "Medium-light skin, light Hispanic, dark-skinned European")},
    {QT_TRANSLATE_NOOP("Clinical", "IV"),
     QT_TRANSLATE_NOOP("Clinical", "Medium-dark skin, Hispanic, East Asian, South Mediterranean")},
    {QT_TRANSLATE_NOOP("Clinical", "V"),
     QT_TRANSLATE_NOOP("Clinical", "Brown skin, Native American, Light African-American")},
    {QT_TRANSLATE_NOOP("Clinical", "VI"),
     QT_TRANSLATE_NOOP("Clinical", "Dark brown or black skin, African, Afro-American")},
};

constexpr const char* kNoSkinTypeLabel = "-";

std::vector<SkinTypeVocabulary::Entry> buildEntries() {
    std::vector<SkinTypeVocabulary::Entry> entries;
    // Each row's value is its position, so reordering the rows renumbers the skin types already
    // stored.
    int value = 0;
    for (const Row& row : kRows) {
        entries.push_back(
            {value++, QString::fromLatin1(row.label), QString::fromLatin1(row.description)});
    }
    return entries;
}

} // namespace

const std::vector<SkinTypeVocabulary::Entry>& SkinTypeVocabulary::entries() {
    // Built on first use; a function-local static is initialised only once, even when callers
    // arrive concurrently.
    static const std::vector<Entry> table = buildEntries();
    return table;
}

bool SkinTypeVocabulary::isSkinType(qint64 value) {
    // Valid values are 0 to size()-1, so 0 to 5 for six rows; -1 and 6 both fall outside.
    return value >= 0 && value < static_cast<qint64>(entries().size());
}

QString SkinTypeVocabulary::label(qint64 value) {
    // An out-of-range value such as 6 yields the dash without going through the translation
    // lookup.
    if (!isSkinType(value)) {
        return QString::fromLatin1(kNoSkinTypeLabel);
    }
    return ClinicalText::localized(entries()[static_cast<size_t>(value)].label);
}

QString SkinTypeVocabulary::description(qint64 value) {
    if (!isSkinType(value)) {
        return {};
    }
    return ClinicalText::localized(entries()[static_cast<size_t>(value)].description);
}

} // namespace cutivo
