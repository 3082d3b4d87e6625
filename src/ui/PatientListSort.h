#pragma once

#include <QList>

namespace cutivo {

class Patient;

// The sort flags of the four sortable columns. A header click flips its column's flag, so the
// first click sorts ascending and the next descending.
class PatientListSort {
public:
    // Flips the column's flag and sorts the list by its key in that direction; false (and the
    // list untouched) for a column that does not sort.
    bool sortByColumn(int column, QList<Patient*>& patients);
    // The column's flag (false for a column that does not sort).
    bool ascending(int column) const;

    static void sort(QList<Patient*>& patients, int column, bool ascending);

private:
    bool nameSortAscending_ = false;
    bool healthIDSortAscending_ = false;
    bool birthDateSortAscending_ = false;
    bool lastModSortAscending_ = false;

    using Flag = bool PatientListSort::*;
    static Flag flag(int column);
};

} // namespace cutivo
