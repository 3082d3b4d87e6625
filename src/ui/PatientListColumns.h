#pragma once

#include <QString>

namespace cutivo {

// The columns of the patient list, in order, with their identifiers and header texts.
class PatientListColumns {
public:
    enum Column {
        Name,
        HealthID,
        GenderAge,
        Status,
        LastModified,
        LastVisited,
        FullBody,
        DownloadImages,
        Edit,
        Count
    };

    static QString identifier(int column);
    static QString headerText(int column);
    // The four columns whose header sorts the clinical list.
    static bool isSortable(int column);
    // The row-button columns.
    static bool isButton(int column);
};

} // namespace cutivo
