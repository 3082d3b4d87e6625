/*
 * Keeps one direction flag per sortable column and sorts patient lists by that column's key. flag
 * maps a column to a pointer to its bool member, so ascending and sortByColumn share one lookup.
 * sortByColumn flips the flag first and then sorts in the new direction. The static sort can also
 * be used with no flags at all. Text keys compare case-insensitively, and date keys treat two
 * invalid dates as equal.
 */
#include "ui/PatientListSort.h"

#include <algorithm>

#include "model/entities/Patient.h"
#include "ui/PatientListColumns.h"

namespace cutivo {
namespace {

int compareTexts(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive);
}

int compareDates(const QDateTime& a, const QDateTime& b) {
    if (a == b || (!a.isValid() && !b.isValid())) {
        return 0;
    }
    return a < b ? -1 : 1;
}

int compareBy(int column, const Patient& a, const Patient& b) {
    switch (column) {
    case PatientListColumns::Name:
        // The Name column sorts by first name only.
        return compareTexts(a.firstName(), b.firstName());
    case PatientListColumns::HealthID:
        return compareTexts(a.healthNo(), b.healthNo());
    case PatientListColumns::GenderAge:
        return compareDates(a.birthDate(), b.birthDate());
    case PatientListColumns::LastModified:
        return compareDates(a.lastModified(), b.lastModified());
    // Columns without a key compare equal, so the stable sort leaves such a list in its current
    // order.
    default:
        return 0;
    }
}

} // namespace

PatientListSort::Flag PatientListSort::flag(int column) {
    switch (column) {
    case PatientListColumns::Name:
        return &PatientListSort::nameSortAscending_;
    case PatientListColumns::HealthID:
        return &PatientListSort::healthIDSortAscending_;
    case PatientListColumns::GenderAge:
        return &PatientListSort::birthDateSortAscending_;
    case PatientListColumns::LastModified:
        return &PatientListSort::lastModSortAscending_;
    default:
        return nullptr;
    }
}

bool PatientListSort::ascending(int column) const {
    const Flag member = flag(column);
    return member != nullptr && this->*member;
}

bool PatientListSort::sortByColumn(int column, QList<Patient*>& patients) {
    const Flag member = flag(column);
    // A column with no flag leaves both the flags and the list unchanged.
    if (member == nullptr) {
        return false;
    }
    // Every flag starts false, so the first click on a column sorts ascending and the next sorts
    // descending.
    this->*member = !(this->*member);
    sort(patients, column, this->*member);
    return true;
}

void PatientListSort::sort(QList<Patient*>& patients, int column, bool ascending) {
    // Stable, so patients with equal keys keep the order left by the previous sort.
    std::stable_sort(patients.begin(), patients.end(),
                     [column, ascending](const Patient* a, const Patient* b) {
                         const int order = compareBy(column, *a, *b);
                         // Descending tests order > 0 instead of negating the ascending test, so
                         // equal keys still compare as neither before nor after.
                         return ascending ? order < 0 : order > 0;
                     });
}

} // namespace cutivo
