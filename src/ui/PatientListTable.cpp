#include "ui/PatientListTable.h"

#include <QHeaderView>

#include "ui/PatientListColumns.h"
#include "ui/PatientListDelegate.h"
#include "ui/PatientListModel.h"

namespace cutivo {

PatientListTable::PatientListTable(QWidget* parent)
    : QTableView(parent)
    , model_(new PatientListModel(this))
    , delegate_(new PatientListDelegate(this)) {
    setObjectName(QStringLiteral("patientTable"));
    setModel(model_);
    setItemDelegate(delegate_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(PatientListModel::kRowHeight);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::NoFocus);
    QHeaderView* columns = horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setSectionResizeMode(PatientListColumns::Name, QHeaderView::Stretch);
    const int widths[PatientListColumns::Count] = {0, 160, 150, 115, 150, 150, 110, 170, 80};
    for (int column = 1; column < PatientListColumns::Count; ++column) {
        columns->resizeSection(column, widths[column]);
    }
}

} // namespace cutivo
