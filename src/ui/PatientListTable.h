#pragma once

#include <QTableView>

namespace cutivo {

class PatientListDelegate;
class PatientListModel;

// The patient list's table view: its model and painting delegate, fixed 66-point rows, no
// header of its own (the model's row 0 is the header) and the column widths.
class PatientListTable : public QTableView {
    Q_OBJECT
public:
    explicit PatientListTable(QWidget* parent = nullptr);

    PatientListModel* patientModel() const { return model_; }
    PatientListDelegate* delegate() const { return delegate_; }
    // Drawn under the header while the list has no rows.
    void setEmptyText(const QString& text);
    const QString& emptyText() const { return emptyText_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PatientListModel* model_;
    PatientListDelegate* delegate_;
    QString emptyText_;
};

} // namespace cutivo
