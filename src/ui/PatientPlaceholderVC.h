#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace cutivo {

class Patient;

// A clearly titled stand-in for a per-patient screen that this build does not have yet (the
// molebox, the body-part photographs). It names the screen and the patient it was opened for.
class PatientPlaceholderVC : public QWidget {
    Q_OBJECT
public:
    PatientPlaceholderVC(const QString& screenTitle, Patient* patient, QWidget* parent = nullptr);

    Patient* patient() const { return patient_; }
    QString screenTitle() const { return screenTitle_; }

private:
    QString screenTitle_;
    Patient* patient_;
};

} // namespace cutivo
