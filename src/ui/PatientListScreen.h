#pragma once

#include <QWidget>

namespace cutivo {

class Patient;

// The root of the main screen's navigation stack: the doctor's patient list.
class PatientListScreen : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Opens the patient as if the doctor had chosen it in the list.
    virtual void openPatient(Patient* patient) = 0;
};

} // namespace cutivo
