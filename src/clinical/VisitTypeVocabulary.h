#pragma once

#include <QString>
#include <vector>

#include "model/entities/Diagnosis.h"

namespace cutivo {

// The visit types of a diagnosis (stored in `Diagnosis.type`) and the editor texts that choose
// them.
class VisitTypeVocabulary {
public:
    enum VisitType {
        TeleConsult = Diagnosis::TeleConsult,
        Clinical = Diagnosis::Clinical,
        Pathology = Diagnosis::Pathology
    };

    struct Entry {
        int value;
        QString choiceText; // English; the key of the localisation lookup
    };

    static const std::vector<Entry>& entries();
    static bool isVisitType(qint64 value);
    // English text of the editor control that chooses the visit type; empty for other values.
    static QString choiceText(qint64 value);
    static QString displayText(qint64 value);
};

} // namespace cutivo
