#pragma once

#include <QString>
#include <vector>

namespace cutivo {

// The follow-up intervals offered with a diagnosis: index 0 to 3; -1 is none.
class FollowUpIntervalVocabulary {
public:
    static constexpr int kNone = -1;

    struct Entry {
        int index;
        QString text; // English; the key of the localisation lookup
        int months;
    };

    static const std::vector<Entry>& entries();
    static bool isInterval(qint64 index);
    // English text; empty for none.
    static QString text(qint64 index);
    static QString displayText(qint64 index);
    // The months stored in `Diagnosis.interval`; -1 for any index outside the table.
    static int months(qint64 index);
};

} // namespace cutivo
