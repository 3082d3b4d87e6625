/*
 * Keeps the nine ethnicity texts in stored-value order, built once on first use. Valid values are
 * 0..8. The display text localises the English entry and is empty for anything else.
 */
#include "clinical/EthnicityVocabulary.h"

#include <QtGlobal>

#include "clinical/ClinicalText.h"

namespace cutivo {

namespace {

// Position is the stored encoding: reordering would change what saved values mean, and "Other"
// must stay at kOther, 8.
constexpr const char* kTexts[] = {
    QT_TRANSLATE_NOOP("Clinical", "Caucasian"),
    QT_TRANSLATE_NOOP("Clinical", "Mixed"),
    QT_TRANSLATE_NOOP("Clinical", "South Asian"),
    QT_TRANSLATE_NOOP("Clinical", "East Asian"),
    QT_TRANSLATE_NOOP("Clinical", "Middle Eastern"),
    QT_TRANSLATE_NOOP("Clinical", "Native American"),
    QT_TRANSLATE_NOOP("Clinical", "African"),
    QT_TRANSLATE_NOOP("Clinical", "Latino, Hispanic"),
    QT_TRANSLATE_NOOP("Clinical", "Other"),
};

QStringList buildTexts() {
    QStringList texts;
    for (const char* text : kTexts) {
        texts.append(QString::fromLatin1(text));
    }
    return texts;
}

} // namespace

const QStringList& EthnicityVocabulary::texts() {
    static const QStringList table = buildTexts();
    return table;
}

bool EthnicityVocabulary::isEthnicity(qint64 value) {
    return value >= 0 && value < texts().size();
}

QString EthnicityVocabulary::displayText(qint64 value) {
    return isEthnicity(value) ? ClinicalText::localized(texts().at(static_cast<int>(value)))
                              : QString();
}

} // namespace cutivo
