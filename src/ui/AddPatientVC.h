/*
 * Declares the profile editor widget: its mode, a snapshot of the form, the patient chosen by the
 * last save, and an accessor for each label, field, toggle and button it builds. The private
 * members point to child widgets made during construction. Alongside them sit the row lists that
 * `applyMode` shows or hides and the line-edit order that Tab follows.
 */
#pragma once

#include <QWidget>

#include "ui/PatientProfileForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace cutivo {

class AppDelegateMac;
class BusyIndicator;
class ButtonToggleView;
class Patient;
class ScreenNavigator;

// The profile editor: creates a patient, edits or deletes the current patient, or shows the
// signed-in doctor's names and e-mail. The form's rules live in `PatientProfileForm`, the
// store work in `PatientProfileWriter`.
class AddPatientVC : public QWidget {
    Q_OBJECT
public:
    using Mode = PatientProfileForm::Mode;
    // Milliseconds between a successful save and opening the molebox; the spinner keeps running
    // during this time.
    static constexpr int kOpenMoleboxDelayMs = 500;

    AddPatientVC(AppDelegateMac& app, ScreenNavigator& navigator, Mode mode,
                 QWidget* parent = nullptr);

    // Can differ from the mode given to the constructor: an edit request with no current patient
    // becomes `NewPatient`.
    Mode mode() const { return mode_; }
    // What the form holds now.
    PatientProfileForm::Fields fields() const;
    // What the last `PatientProfileWriter::save` returned; null before any save.
    Patient* patientToGoTo() const { return patientToGoTo_; }

    // These accessors return the child widgets built in the constructor, none of them null once it
    // returns.
    QLabel* titleLabel() const { return title_; }
    QComboBox* formTypeBox() const { return formType_; }
    QLabel* firstNameLabel() const { return firstNameLabel_; }
    QLabel* healthIdLabel() const { return healthIdLabel_; }
    QLabel* emailLabel() const { return emailLabel_; }
    QLineEdit* emailField() const { return email_; }
    QLineEdit* firstNameField() const { return firstName_; }
    QLineEdit* lastNameField() const { return lastName_; }
    QLineEdit* healthIdField() const { return healthId_; }
    QLineEdit* phoneField() const { return phone_; }
    QLineEdit* yearField() const { return year_; }
    QLineEdit* monthField() const { return month_; }
    QLineEdit* dayField() const { return day_; }
    QLineEdit* ethnicityOtherField() const { return ethnicityOther_; }
    QComboBox* ethnicityBox() const { return ethnicity_; }
    QComboBox* skinTypeBox() const { return skinType_; }
    ButtonToggleView* genderToggle() const { return gender_; }
    ButtonToggleView* cancerHistoryToggle() const { return cancerHistory_; }
    ButtonToggleView* familyCancerHistoryToggle() const { return familyCancerHistory_; }
    ButtonToggleView* nonMelanomaCancerHistoryToggle() const { return nonMelanomaHistory_; }
    ButtonToggleView* invitationToggle() const { return invitation_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* cancelButton() const { return cancel_; }
    BusyIndicator* busyIndicator() const { return busy_; }

protected:
    // Takes Tab and Backtab on the watched line edits and moves focus along `focusOrder_` instead.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildForm();
    QWidget* buildButtons();
    // Returns the field; `container` receives the styled box to place in a row.
    QLineEdit* lineEdit(const QString& placeholder, QWidget** container);
    // Returns the new row so callers can hide it by mode.
    QWidget* addRow(QVBoxLayout* layout, QLabel* label, QWidget* control);
    QLabel* rowLabel(const QString& text);
    void showFields(const PatientProfileForm::Fields& fields);
    void applyMode();
    // A negative form type leaves the default marks; otherwise the marks come from that form type.
    void markRequired(int formType);
    void ethnicityChosen(int index);
    void moveFocus(QLineEdit* from, bool forward);
    void saveAction();
    void deleteAction();

    AppDelegateMac& app_;
    ScreenNavigator& navigator_;
    Mode mode_;
    Patient* patientToGoTo_ = nullptr;

    QLabel* title_ = nullptr;
    QLabel* emailLabel_ = nullptr;
    QLabel* firstNameLabel_ = nullptr;
    QLabel* lastNameLabel_ = nullptr;
    QLabel* healthIdLabel_ = nullptr;
    QComboBox* formType_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* firstName_ = nullptr;
    QLineEdit* lastName_ = nullptr;
    QLineEdit* healthId_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* year_ = nullptr;
    QLineEdit* month_ = nullptr;
    QLineEdit* day_ = nullptr;
    QLineEdit* ethnicityOther_ = nullptr;
    QComboBox* ethnicity_ = nullptr;
    QComboBox* skinType_ = nullptr;
    ButtonToggleView* gender_ = nullptr;
    ButtonToggleView* cancerHistory_ = nullptr;
    ButtonToggleView* familyCancerHistory_ = nullptr;
    ButtonToggleView* nonMelanomaHistory_ = nullptr;
    ButtonToggleView* invitation_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* cancel_ = nullptr;
    BusyIndicator* busy_ = nullptr;
    // Rows hidden by the modes, in form order.
    QWidget* formTypeRow_ = nullptr;
    QList<QWidget*> patientRows_;
    QWidget* invitationRow_ = nullptr;
    // The Tab order, which differs from the on-screen order of the rows.
    QList<QLineEdit*> focusOrder_;
};

} // namespace cutivo
