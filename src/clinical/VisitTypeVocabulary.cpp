/*
 * Keeps a fixed table of the three visit types with their English editor texts, and maps a
 * visit-type value to that text, either raw or localised.
 */
#include "clinical/VisitTypeVocabulary.h"

#include <QtGlobal>

#include "clinical/ClinicalText.h"

namespace cutivo {

const std::vector<VisitTypeVocabulary::Entry>& VisitTypeVocabulary::entries() {
    static const std::vector<Entry> table{
        {TeleConsult, QStringLiteral(QT_TRANSLATE_NOOP("Clinical", "Tele-Consult (eTriage)"))},
        {Clinical, QStringLiteral(QT_TRANSLATE_NOOP("Clinical", "Clinical Diagnosis (In-Office)"))},
        {Pathology, QStringLiteral(QT_TRANSLATE_NOOP("Clinical", "Pathology"))},
    };
    return table;
}

bool VisitTypeVocabulary::isVisitType(qint64 value) {
    return value >= 0 && value < static_cast<qint64>(entries().size());
}

QString VisitTypeVocabulary::choiceText(qint64 value) {
    // Looks up by position, so the result is right only while each entry sits at the index equal
    // to its value; any other value gives an empty string.
    return isVisitType(value) ? entries()[static_cast<size_t>(value)].choiceText : QString();
}

QString VisitTypeVocabulary::displayText(qint64 value) {
    return ClinicalText::localized(choiceText(value));
}

} // namespace cutivo
