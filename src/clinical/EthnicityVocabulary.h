#pragma once

#include <QStringList>

namespace cutivo {

// The ethnicities stored in `Patient.ethnicity` as 0 to 8; "Other" goes with the free text
// `Patient.ethnicityOther`.
class EthnicityVocabulary {
public:
    static constexpr int kOther = 8;

    // English texts, the keys of the localisation lookup, indexed by value.
    static const QStringList& texts();
    static bool isEthnicity(qint64 value);
    // Localised; empty when the patient has no ethnicity.
    static QString displayText(qint64 value);
};

} // namespace cutivo
