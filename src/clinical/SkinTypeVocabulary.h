#pragma once

#include <QString>
#include <vector>

namespace cutivo {

// The skin types stored in `Patient.skinType` as 0 to 5: a compact Roman-numeral label and a
// long description.
class SkinTypeVocabulary {
public:
    struct Entry {
        int value;
        QString label;       // English; the key of the localisation lookup
        QString description; // English; the key of the localisation lookup
    };

    static const std::vector<Entry>& entries();
    static bool isSkinType(qint64 value);
    // The localised label; "-" when the patient has no skin type.
    static QString label(qint64 value);
    // The localised description; empty when the patient has no skin type.
    static QString description(qint64 value);
};

} // namespace cutivo
