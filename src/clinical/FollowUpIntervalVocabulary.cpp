/*
 * Builds the four follow-up intervals once, pairing each English text with the months
 * Diagnosis::monthsInFollowupInterval gives for its index. Text, display text and months all pass
 * through isInterval, yielding empty or -1 outside 0..3.
 */
#include "clinical/FollowUpIntervalVocabulary.h"

#include <QtGlobal>

#include "clinical/ClinicalText.h"
#include "model/entities/Diagnosis.h"

namespace cutivo {

namespace {

// The array position is the interval index for both texts and months, and its length bounds every
// lookup.
constexpr const char* kTexts[] = {
    QT_TRANSLATE_NOOP("Clinical", "1 Month"),
    QT_TRANSLATE_NOOP("Clinical", "3 Months"),
    QT_TRANSLATE_NOOP("Clinical", "6 Months"),
    QT_TRANSLATE_NOOP("Clinical", "1 Year"),
};

std::vector<FollowUpIntervalVocabulary::Entry> buildEntries() {
    std::vector<FollowUpIntervalVocabulary::Entry> entries;
    int index = 0;
    for (const char* text : kTexts) {
        entries.push_back(
            {index, QString::fromLatin1(text), Diagnosis::monthsInFollowupInterval(index)});
        ++index;
    }
    return entries;
}

} // namespace

const std::vector<FollowUpIntervalVocabulary::Entry>& FollowUpIntervalVocabulary::entries() {
    static const std::vector<Entry> table = buildEntries();
    return table;
}

bool FollowUpIntervalVocabulary::isInterval(qint64 index) {
    return index >= 0 && index < static_cast<qint64>(entries().size());
}

QString FollowUpIntervalVocabulary::text(qint64 index) {
    return isInterval(index) ? entries()[static_cast<size_t>(index)].text : QString();
}

QString FollowUpIntervalVocabulary::displayText(qint64 index) {
    return ClinicalText::localized(text(index));
}

int FollowUpIntervalVocabulary::months(qint64 index) {
    // With the interval at kNone, this -1 is what writeDiagnosisRecord stores in the diagnosis
    // interval.
    return isInterval(index) ? entries()[static_cast<size_t>(index)].months : -1;
}

} // namespace cutivo
