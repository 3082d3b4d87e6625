/*
 * Implements the doctor's fixed list of specialty codes, the doctor's template list, and a display
 * name that carries a title prefix.
 */
#include "model/entities/Doctor.h"

#include "model/entities/DiagnosisTemplate.h"

namespace cutivo {

const QStringList& Doctor::specialtyCodes() {
    static const QStringList codes{QStringLiteral("gp"),          QStringLiteral("nurse"),
                                   QStringLiteral("specialist"),  QStringLiteral("pathologist"),
                                   QStringLiteral("oncologist"),  QStringLiteral("scs"),
                                   QStringLiteral("sg"),          QStringLiteral("other")};
    return codes;
}

QList<DiagnosisTemplate*> Doctor::diagnosisTemplates() const {
    return castObjects<DiagnosisTemplate>(objects(QStringLiteral("diagnosisTemplates")));
}

QString Doctor::prefix() const {
    const QString code = specialty();
    // Index 1 is "nurse" and index 5 is "scs". Matching is exact and case-sensitive, so "Nurse"
    // still gets "Dr. ", while "gp" gives "Dr. First Last".
    if (code.isEmpty() || code == specialtyCodes().at(1) || code == specialtyCodes().at(5)) {
        return {};
    }
    return QStringLiteral("Dr. ");
}

// With both names empty the result is the prefix followed by a single space.
QString Doctor::name() const { return prefix() + firstName() + QLatin1Char(' ') + lastName(); }

} // namespace cutivo
