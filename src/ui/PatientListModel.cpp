/*
 * Exposes the shown patient list as a table whose row 0 is the header and whose row r shows
 * entries_[r - 1]. `data` answers HeaderRole and SearchResultRole itself and passes other roles to
 * headerData, resultData or patientData. Pictures and photograph counts are computed on first
 * request and cached by row in mutable hashes, which setEntries empties. Named icons are loaded
 * once into a function-local static hash that every instance shares.
 */
#include "ui/PatientListModel.h"

#include "core/NamedColors.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Patient.h"
#include "ui/PatientCellText.h"
#include "ui/PatientListColumns.h"
#include "ui/TextStyles.h"

namespace cutivo {
namespace {

using Col = PatientListColumns;

// The alpha applied to the turquoise background of platform search-result rows.
constexpr int kResultTintAlpha = 77; // 30 % of 255

// Only gender 1 gets the male icon; every other value, unknown ones included, gets the female
// icon.
QString genderIconName(qint64 gender) {
    return gender == 1 ? QStringLiteral("male_gender_icon") : QStringLiteral("female_gender_icon");
}

// Any column but FullBody and DownloadImages, Edit included, maps to the edit icon.
QString buttonIconName(int column) {
    switch (column) {
    case Col::FullBody:
        return QStringLiteral("full_body_imaging_icon");
    case Col::DownloadImages:
        return QStringLiteral("download_icon");
    default:
        return QStringLiteral("edit_profile_icon");
    }
}

} // namespace

PatientListModel::PatientListModel(QObject* parent)
    : QAbstractTableModel(parent) {}

// The caches are keyed by row number, so they must be emptied along with the list. Otherwise a new
// list would show the previous list's pictures and counts.
void PatientListModel::setEntries(QList<PatientListEntry> entries, bool showInitials) {
    beginResetModel();
    entries_ = std::move(entries);
    showInitials_ = showInitials;
    pictures_.clear();
    bodyPartCounts_.clear();
    endResetModel();
}

int PatientListModel::rowCount(const QModelIndex& parent) const {
    // One more than the number of entries because of the header row; an empty list still has one
    // row, which the table's empty-text check relies on.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size()) + 1;
}

int PatientListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Col::Count;
}

Qt::ItemFlags PatientListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // The header row is enabled but never selectable, so row selection skips it.
    return index.row() == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant PatientListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= Col::Count) {
        return {};
    }
    // Answered before the row split, so every cell, header included, gives a definite true or
    // false.
    if (role == HeaderRole) {
        return index.row() == 0;
    }
    // Every other role on row 0 comes from headerData.
    if (index.row() == 0) {
        return headerData(index.column(), role);
    }
    const PatientListEntry& entry = entries_.at(index.row() - 1);
    if (role == SearchResultRole) {
        return entry.isSearchResult();
    }
    if (entry.isSearchResult()) {
        return resultData(entry.result(), index.column(), role);
    }
    // An entry holding neither a patient nor a result answers nothing beyond the two roles handled
    // above.
    if (entry.patient() == nullptr) {
        return {};
    }
    return patientData(*entry.patient(), index.row(), index.column(), role);
}

QVariant PatientListModel::headerData(int column, int role) const {
    switch (role) {
    case Qt::DisplayRole:
        return PatientListColumns::headerText(column);
    case Qt::FontRole:
        return TextStyles::boldFont(18);
    case Qt::ForegroundRole:
        // Sortable columns show turquoise header text and the others black.
        return Col::isSortable(column) ? NamedColors::turquoiseColor() : QColor(Qt::black);
    case SortableRole:
        return Col::isSortable(column);
    default:
        return {};
    }
}

QVariant PatientListModel::patientData(const Patient& patient, int row, int column,
                                       int role) const {
    switch (role) {
    case Qt::DisplayRole:
        return text(patient, row, column);
    case Qt::DecorationRole:
        if (column == Col::Name) {
            return picture(patient, row);
        }
        if (column == Col::GenderAge) {
            return icon(genderIconName(patient.gender()));
        }
        // Store patients get an icon in all three button columns; resultData gives one only to
        // Edit.
        return Col::isButton(column) ? QVariant(icon(buttonIconName(column))) : QVariant();
    case ButtonVisibleRole:
        return Col::isButton(column);
    default:
        return {};
    }
}

QVariant PatientListModel::resultData(const PatientInfo& result, int column, int role) const {
    switch (role) {
    case Qt::DisplayRole:
        return text(result, column);
    case Qt::DecorationRole:
        if (column == Col::Name) {
            return icon(QStringLiteral("Cutivo32"));
        }
        if (column == Col::GenderAge) {
            return icon(genderIconName(result.gender));
        }
        return column == Col::Edit ? QVariant(icon(buttonIconName(column))) : QVariant();
    case ButtonVisibleRole:
        return column == Col::Edit;
    // Only result rows have a background; the delegate fills it unless the row is selected.
    case Qt::BackgroundRole: {
        QColor tint = NamedColors::turquoiseColor();
        tint.setAlpha(kResultTintAlpha);
        return tint;
    }
    default:
        return {};
    }
}

// Only FullBody carries a count; DownloadImages and Edit have no text, so the delegate draws no
// label beside them.
QVariant PatientListModel::text(const Patient& patient, int row, int column) const {
    switch (column) {
    case Col::Name:
        return PatientCellText::nameText(patient, showInitials_);
    case Col::HealthID:
        return patient.healthNo();
    case Col::GenderAge:
        return PatientCellText::ageText(patient.birthDate(), now());
    case Col::Status:
        return QStringLiteral("-");
    case Col::LastModified:
        return PatientCellText::dateText(patient.lastModified());
    case Col::LastVisited:
        return PatientCellText::lastVisitedText(patient.lastVisitedDate());
    case Col::FullBody:
        return PatientCellText::countText(bodyPartImageCount(patient, row));
    default:
        return {};
    }
}

// Result rows have no modification date or photograph count, and their last-visited text is built
// from an empty date.
QVariant PatientListModel::text(const PatientInfo& result, int column) const {
    switch (column) {
    case Col::Name:
        return PatientCellText::nameText(result);
    case Col::HealthID:
        return result.healthNo;
    case Col::GenderAge:
        return PatientCellText::ageText(result.birthDate, now());
    case Col::Status:
        return QStringLiteral("-");
    case Col::LastVisited:
        return PatientCellText::lastVisitedText({});
    default:
        return {};
    }
}

// With initials shown, the placeholder is returned before the cache is consulted. A placeholder
// chosen because the thumbnail was null is cached too, so a thumbnail that appears later shows
// only after the next reset.
QPixmap PatientListModel::picture(const Patient& patient, int row) const {
    if (showInitials_) {
        return icon(QStringLiteral("patient_placeholder_icon"));
    }
    const auto cached = pictures_.constFind(row);
    if (cached != pictures_.cend()) {
        return *cached;
    }
    const QImage thumbnail = patient.pictureThumbnail();
    const QPixmap shown =
        thumbnail.isNull()
            ? icon(QStringLiteral("patient_placeholder_icon"))
            : QPixmap::fromImage(thumbnail.scaled(kPictureSide, kPictureSide, Qt::KeepAspectRatio,
                                                  Qt::SmoothTransformation));
    pictures_.insert(row, shown);
    return shown;
}

// Counts only the patient's images that are not marked deleted; the result is cached per row until
// the next reset.
int PatientListModel::bodyPartImageCount(const Patient& patient, int row) const {
    const auto cached = bodyPartCounts_.constFind(row);
    if (cached != bodyPartCounts_.cend()) {
        return *cached;
    }
    const QList<BodyPartImage*> images = patient.bodyPartImages();
    const int count = static_cast<int>(
        std::count_if(images.cbegin(), images.cend(),
                      [](const BodyPartImage* image) { return !image->objectDeleted(); }));
    bodyPartCounts_.insert(row, count);
    return count;
}

QDateTime PatientListModel::now() const {
    // With now_ unset (invalid), each call reads the clock afresh.
    return now_.isValid() ? now_ : QDateTime::currentDateTime();
}

// Loads ":/ui/icons/<name>.png" from the resources once per name. A name with no such resource
// yields a null pixmap, which is cached as well, and the delegate skips null pixmaps.
QPixmap PatientListModel::icon(const QString& name) {
    static QHash<QString, QPixmap> loaded;
    const auto found = loaded.constFind(name);
    if (found != loaded.cend()) {
        return *found;
    }
    const QPixmap picture(QStringLiteral(":/ui/icons/%1.png").arg(name));
    loaded.insert(name, picture);
    return picture;
}

} // namespace cutivo
