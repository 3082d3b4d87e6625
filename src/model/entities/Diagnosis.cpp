/*
 * Implements the diagnosis type texts and how a diagnosis's status, short status and type number
 * derive from one another. status() maps statusId onto typeTexts() and writes the text back when
 * the stored one differs. diagnosisType() goes the other way for records whose statusId is
 * negative, matching the first word of the status against the type texts folded for case and
 * accents. The file also maps follow-up interval indexes to months and builds an online diagnosis
 * for a checkup.
 */
#include "model/entities/Diagnosis.h"

#include <QCoreApplication>

#include "model/entities/Checkup.h"
#include "model/entities/DiagnosisAttachment.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {

CUTIVO_TO_ONE_IMPL(Diagnosis, Checkup, checkup, setCheckup)
CUTIVO_TO_ONE_IMPL(Diagnosis, Diagnosis, referredBy, setReferredBy)

namespace {

// Case- and diacritic-insensitive form of a text.
QString folded(const QString& text) {
    // NFD splits accented letters into a base letter and combining marks, which are then dropped,
    // so "Référé" folds to "refere".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing) {
            result.append(c);
        }
    }
    return result.toCaseFolded();
}

} // namespace

const QStringList& Diagnosis::typeTexts() {
    // English keys; screens translate them in the "Clinical" context.
    static const QStringList texts{QStringLiteral(QT_TRANSLATE_NOOP("Clinical", "Follow Up")),
                                   QStringLiteral(QT_TRANSLATE_NOOP("Clinical", "Low Image Quality")),
                                   QStringLiteral(QT_TRANSLATE_NOOP("Clinical", "Physical Exam")),
                                   QStringLiteral(QT_TRANSLATE_NOOP("Clinical", "No Concern Today")),
                                   QStringLiteral(QT_TRANSLATE_NOOP("Clinical", "Referral")),
                                   QStringLiteral(QT_TRANSLATE_NOOP("Clinical", "Biopsy/Excision")),
                                   QStringLiteral(QT_TRANSLATE_NOOP("Clinical", "Other"))};
    return texts;
}

QString Diagnosis::status() const {
    const qint64 code = statusId();
    // An in-range statusId wins over the stored text: statusId 4 gives "Referral", and a different
    // stored status is overwritten, even from this const getter. Negative codes such as Pending
    // return the stored text unchanged.
    if (code >= 0 && code < typeTexts().size()) {
        const QString text = typeTexts().at(static_cast<int>(code));
        if (textValue(QStringLiteral("status")) != text) {
            const_cast<Diagnosis*>(this)->setPrimitiveValue(QStringLiteral("status"), text);
        }
        return text;
    }
    return textValue(QStringLiteral("status"));
}

QList<Diagnosis*> Diagnosis::referredTos() const {
    return castObjects<Diagnosis>(objects(QStringLiteral("referredTos")));
}

QList<DiagnosisAttachment*> Diagnosis::diagnosisAttachments() const {
    return castObjects<DiagnosisAttachment>(objects(QStringLiteral("diagnosisAttachments")));
}

QString Diagnosis::shortStatus() const {
    // Takes the first space-separated word and capitalizes only its first letter: "No Concern
    // Today" gives "No", and "biopsy/excision" gives "Biopsy/excision".
    const QString word = status().section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    if (word.isEmpty()) {
        return word;
    }
    return word.left(1).toUpper() + word.mid(1).toLower();
}

qint64 Diagnosis::diagnosisType() const {
    if (statusId() >= 0) {
        return statusId();
    }
    // Compares the folded first word of the status with each folded type text and returns the
    // first index that matches; an empty status gives -1.
    const QString wanted = folded(shortStatus());
    if (wanted.isEmpty()) {
        return -1;
    }
    for (int i = 0; i < typeTexts().size(); ++i) {
        if (folded(typeTexts().at(i)) == wanted) {
            return i;
        }
    }
    return -1;
}

// Indexes 0 to 3 map to 1, 3, 6 and 12 months; the attribute's fallback of -1 and any other index
// give -1.
int Diagnosis::monthsInFollowupInterval(qint64 interval) {
    switch (interval) {
    case 0:
        return 1;
    case 1:
        return 3;
    case 2:
        return 6;
    case 3:
        return 12;
    default:
        return -1;
    }
}

Diagnosis* Diagnosis::onlineDiagnosisWithCheckup(Checkup* checkup) {
    // Uses the checkup's context, so the checkup must belong to one. statusId is never set, so
    // reads give its NoType fallback.
    auto* diagnosis = checkup->context()->insert<Diagnosis>();
    diagnosis->setCheckup(checkup);
    // The biopsy type is stored as an empty string rather than left unset.
    diagnosis->setBiopsyType(QString(""));
    diagnosis->setOnsite(false);
    diagnosis->setDate(QDateTime::currentDateTimeUtc());
    diagnosis->markFresh();
    return diagnosis;
}

} // namespace cutivo
