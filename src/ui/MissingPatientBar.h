#pragma once

#include <QWidget>

#include "ui/MissingPatientMessage.h"

class QLabel;
class QPushButton;

namespace cutivo {

// The coloured bar under the menu that reports a patient the phone asked for but the store
// lacks, with "View Patient" and "Dismiss".
class MissingPatientBar : public QWidget {
    Q_OBJECT
public:
    explicit MissingPatientBar(QWidget* parent = nullptr);

    MissingPatientMessage& message() { return message_; }
    void refresh();
    QString text() const;
    QPushButton* viewPatientButton() const { return viewPatient_; }
    QPushButton* dismissButton() const { return dismiss_; }

signals:
    void viewPatientClicked();
    void dismissClicked();

private:
    MissingPatientMessage message_;
    QLabel* text_;
    QPushButton* viewPatient_;
    QPushButton* dismiss_;
};

} // namespace cutivo
