#pragma once

#include <QString>
#include <vector>

namespace cutivo {

// The doctors' specialty codes (as the platform sends them in `Doctor.specialty`) and whether a
// doctor of that specialty is addressed with the title prefix.
class SpecialtyVocabulary {
public:
    static constexpr const char* kTitlePrefix = "Dr. ";

    struct Entry {
        int index;
        QString code;
        bool hasTitlePrefix;
    };

    static const std::vector<Entry>& entries();
    // Null for a code that is not in the table.
    static const Entry* entry(const QString& code);
    // "Dr. " unless the specialty is empty or one addressed without a title.
    static QString titlePrefix(const QString& code);
};

} // namespace cutivo
