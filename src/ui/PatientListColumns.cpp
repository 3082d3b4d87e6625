/*
 * Maps the patient list's column numbers to fixed identifiers and translatable header texts, and
 * classifies the columns as sortable or as row buttons.
 */
#include "ui/PatientListColumns.h"

#include <QCoreApplication>
#include <array>

namespace cutivo {
namespace {

struct ColumnText {
    const char* identifier;
    const char* header;
};

// Entries must follow the Column enum's order, because a column number indexes this array
// directly. The headers are only marked for translation here and are translated at lookup under
// the PatientListVC context.
constexpr std::array<ColumnText, PatientListColumns::Count> kColumns{{
    {"nameColumn", QT_TRANSLATE_NOOP("PatientListVC", "Name")},
    {"healthIDColumn", QT_TRANSLATE_NOOP("PatientListVC", "Health ID")},
    {"genderAgeColumn", QT_TRANSLATE_NOOP("PatientListVC", "Gender & Age")},
    {"statusColumn", QT_TRANSLATE_NOOP("PatientListVC", "Status")},
    {"lastModColumn", QT_TRANSLATE_NOOP("PatientListVC", "Last Modified")},
    {"lastVisitedColumn", QT_TRANSLATE_NOOP("PatientListVC", "Last Visited")},
    {"fullBodyColumn", QT_TRANSLATE_NOOP("PatientListVC", "Full Body")},
    {"downloadImageColumn", QT_TRANSLATE_NOOP("PatientListVC", "Download Images")},
    {"editBodyColumn", QT_TRANSLATE_NOOP("PatientListVC", "Edit")},
}};

// Guards the array index: Count and negative numbers give empty text.
bool isColumn(int column) {
    return column >= 0 && column < PatientListColumns::Count;
}

} // namespace

QString PatientListColumns::identifier(int column) {
    return isColumn(column) ? QString::fromLatin1(kColumns[column].identifier) : QString();
}

QString PatientListColumns::headerText(int column) {
    return isColumn(column) ? QCoreApplication::translate("PatientListVC", kColumns[column].header)
                            : QString();
}

bool PatientListColumns::isSortable(int column) {
    // Status, Last Modified's neighbours and the button columns are not sortable; only these four
    // are.
    return column == Name || column == HealthID || column == GenderAge || column == LastModified;
}

bool PatientListColumns::isButton(int column) {
    return column == FullBody || column == DownloadImages || column == Edit;
}

} // namespace cutivo
