#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QPixmap>

#include "ui/PatientListEntry.h"

namespace cutivo {

// The patient list as a table: row 0 is the header drawn as a row (not selectable) and row r
// shows element r - 1. Values that need the store (pictures, photograph counts) are read only
// for the rows the view asks about, and kept until the next reset.
class PatientListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        HeaderRole = Qt::UserRole + 1, // true on row 0
        SortableRole,                  // true on the header cells of sortable columns
        ButtonVisibleRole,             // whether a row-button cell shows its button
        SearchResultRole,              // true on rows of platform results
    };
    static constexpr int kRowHeight = 66;
    static constexpr int kPictureSide = 44;

    explicit PatientListModel(QObject* parent = nullptr);

    void setEntries(QList<PatientListEntry> entries, bool showInitials);
    const QList<PatientListEntry>& entries() const { return entries_; }
    bool showInitials() const { return showInitials_; }
    // The time ages are measured to; the current time unless set.
    void setNow(const QDateTime& now) { now_ = now; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The picture of a named icon of the list ("male_gender_icon", "Cutivo32", ...).
    static QPixmap icon(const QString& name);

private:
    QVariant headerData(int column, int role) const;
    QVariant patientData(const Patient& patient, int row, int column, int role) const;
    QVariant resultData(const PatientInfo& result, int column, int role) const;
    QVariant text(const Patient& patient, int row, int column) const;
    QVariant text(const PatientInfo& result, int column) const;
    QPixmap picture(const Patient& patient, int row) const;
    int bodyPartImageCount(const Patient& patient, int row) const;
    QDateTime now() const;

    QList<PatientListEntry> entries_;
    bool showInitials_ = false;
    QDateTime now_;
    mutable QHash<int, QPixmap> pictures_;
    mutable QHash<int, int> bodyPartCounts_;
};

} // namespace cutivo
