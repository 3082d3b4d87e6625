#include "clinical/SpecialtyVocabulary.h"

#include <algorithm>
#include <iterator>

#include "model/entities/Doctor.h"

namespace cutivo {

namespace {

// Indexed like `Doctor::specialtyCodes()`: gp, nurse, specialist, pathologist, oncologist, scs,
// sg, other.
constexpr bool kHasTitlePrefix[] = {true, false, true, true, true, false, true, true};

std::vector<SpecialtyVocabulary::Entry> buildEntries() {
    const QStringList& codes = Doctor::specialtyCodes();
    std::vector<SpecialtyVocabulary::Entry> entries;
    const int count = std::min<int>(codes.size(), static_cast<int>(std::size(kHasTitlePrefix)));
    for (int index = 0; index < count; ++index) {
        entries.push_back({index, codes.at(index), kHasTitlePrefix[index]});
    }
    return entries;
}

} // namespace

const std::vector<SpecialtyVocabulary::Entry>& SpecialtyVocabulary::entries() {
    static const std::vector<Entry> table = buildEntries();
    return table;
}

const SpecialtyVocabulary::Entry* SpecialtyVocabulary::entry(const QString& code) {
    for (const Entry& candidate : entries()) {
        if (candidate.code == code) {
            return &candidate;
        }
    }
    return nullptr;
}

QString SpecialtyVocabulary::titlePrefix(const QString& code) {
    if (code.isEmpty()) {
        return {};
    }
    const Entry* found = entry(code);
    // A code the table does not know is addressed with the title, like the doctor's own prefix.
    if (found != nullptr && !found->hasTitlePrefix) {
        return {};
    }
    return QString::fromLatin1(kTitlePrefix);
}

} // namespace cutivo
