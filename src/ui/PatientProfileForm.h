#pragma once

#include <QDateTime>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include "model/entities/Patient.h"

namespace cutivo {

class User;

// The profile editor's form without its widgets: the field values, how they become a patient's
// profile and back, and the texts that depend on the editor's mode.
class PatientProfileForm {
    Q_DECLARE_TR_FUNCTIONS(PatientProfileForm)

public:
    enum class Mode { NewPatient, EditPatient, DoctorProfile };
    // The form-type drop-down of a new patient; it only changes which labels are marked.
    enum class FormType { Account = 0, AccountWithHealthId = 1 };

    // What the widgets hold. Drop-down indices count the leading "-" as 0; toggles are -1 when
    // unset, 1 for the left half ("Male", "Yes") and 0 for the right half.
    struct Fields {
        QString email, firstName, lastName, healthId, phone;
        QString year, month, day;
        int gender = -1;
        int ethnicityIndex = 0;
        QString ethnicityOther;
        int skinTypeIndex = 0;
        int cancerHistory = -1, familyCancerHistory = -1, nonMelanomaCancerHistory = -1;
    };

    struct Texts {
        QString title;
        QString saveButton; // empty when the mode saves nothing
        QString emailLabel;
    };

    static Texts textsFor(Mode mode);

    // The drop-down entries: "-" first, then the vocabulary.
    static QStringList formTypeTexts();
    static QStringList ethnicityTexts();
    static QStringList skinTypeTexts();

    // The birth date of "year-month-day" in the birth-date format, only when all three texts
    // are non-empty; otherwise none.
    static QDateTime birthDateFrom(const QString& year, const QString& month, const QString& day);
    static Patient::Profile profileFrom(const Fields& fields);
    // The fields showing a stored patient.
    static Fields fieldsFrom(const Patient& patient);
    // The doctor profile shows only names and e-mail.
    static Fields fieldsFromUser(const User& user);

    // "Other" is the last ethnicity; it alone enables the free text.
    static bool isOtherEthnicityIndex(int index);
    // The free text after a choice in the drop-down: kept for "Other", emptied otherwise.
    static QString ethnicityOtherAfterChoice(int index, const QString& text);

    struct RequiredMarks {
        bool names = false;
        bool healthId = false;
    };
    static RequiredMarks requiredMarksFor(FormType type);
};

} // namespace cutivo
