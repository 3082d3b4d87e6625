#pragma once

#include "ui/PatientListScreen.h"

class QLabel;

namespace cutivo {

// Stands in as the navigation root until the patient list screen is built.
class PatientListPlaceholder : public PatientListScreen {
    Q_OBJECT
public:
    explicit PatientListPlaceholder(QWidget* parent = nullptr);
    void openPatient(Patient* patient) override;
    QString detail() const;

private:
    QLabel* detail_;
};

} // namespace cutivo
