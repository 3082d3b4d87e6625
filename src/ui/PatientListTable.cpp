/*
 * A borderless table view that creates and owns its model and delegate and sets up the rows and
 * columns. Its own headers are hidden because the model's row 0 serves as the header. Rows are
 * fixed at the model's row height, the Name column stretches, and the other columns get fixed
 * widths. paintEvent adds the empty-list text under the header row when there are no entries.
 */
#include "ui/PatientListTable.h"

#include <QHeaderView>
#include <QPainter>

#include "ui/PatientListColumns.h"
#include "ui/PatientListDelegate.h"
#include "ui/PatientListModel.h"
#include "ui/TextStyles.h"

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
    // Fixed sections at kRowHeight agree with the delegate's sizeHint, so rows never resize to
    // their content.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(PatientListModel::kRowHeight);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    // Whole-row, single selection; row 0 cannot be selected because of the model's flags.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::NoFocus);
    QHeaderView* columns = horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Fixed);
    // Name takes whatever width the fixed columns leave.
    columns->setSectionResizeMode(PatientListColumns::Name, QHeaderView::Stretch);
    const int widths[PatientListColumns::Count] = {0, 160, 150, 115, 150, 150, 110, 170, 80};
    // Starts at 1 because column 0 is the stretched Name column, so its zero width is never used.
    for (int column = 1; column < PatientListColumns::Count; ++column) {
        columns->resizeSection(column, widths[column]);
    }
}

void PatientListTable::setEmptyText(const QString& text) {
    // Setting the same text again skips the repaint.
    if (text == emptyText_) {
        return;
    }
    emptyText_ = text;
    viewport()->update();
}

void PatientListTable::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    // A row count above 1 means at least one entry besides the header, so the text is only drawn
    // while the list is empty.
    if (emptyText_.isEmpty() || model_->rowCount() > 1) {
        return;
    }
    QPainter painter(viewport());
    painter.setFont(TextStyles::regularFont(16));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // The text starts 40 pixels below the header row.
    const int top = PatientListModel::kRowHeight + 40;
    const QRect area = viewport()->rect().adjusted(40, top, -40, 0);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, emptyText_);
}

} // namespace cutivo
