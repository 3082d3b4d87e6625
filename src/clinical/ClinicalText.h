#pragma once

#include <QString>

namespace cutivo {

// The localisation lookup of the clinical vocabularies: the English text is the key.
class ClinicalText {
public:
    // Translation context of every clinical text (the .ts files group them under it).
    static constexpr const char* kContext = "Clinical";

    static QString localized(const char* english);
    static QString localized(const QString& english);
};

} // namespace cutivo
