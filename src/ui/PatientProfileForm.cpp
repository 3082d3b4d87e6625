/*
 * Converts between the profile editor's flat Fields and a patient's Profile or a stored patient,
 * and supplies the mode-dependent texts and drop-down lists. Every drop-down starts with "-" at
 * index 0, so ethnicity and skin-type indices are shifted by one against the vocabulary values:
 * profileFrom subtracts one and fieldsFrom adds it back.
 */
#include "ui/PatientProfileForm.h"

#include <QCoreApplication>

#include "clinical/EthnicityVocabulary.h"
#include "clinical/SkinTypeVocabulary.h"
#include "core/ServerDates.h"

namespace cutivo {

namespace {

// Always index 0 of every drop-down, which is why the vocabulary indices are offset by one.
const QString kNone = QStringLiteral("-");

} // namespace

PatientProfileForm::Texts PatientProfileForm::textsFor(Mode mode) {
    switch (mode) {
    case Mode::EditPatient:
        return {tr("Edit Profile"), tr("Update Patient"), tr("Patient Email")};
    case Mode::DoctorProfile:
        // An empty save text signals that the doctor profile saves nothing.
        return {tr("Profile"), QString(), tr("Email")};
    case Mode::NewPatient:
        // Breaking out reaches the shared return below, which also covers any value outside the
        // listed enumerators.
        break;
    }
    return {tr("Add New Patient"), tr("Add Patient"), tr("Patient Email")};
}

QStringList PatientProfileForm::formTypeTexts() {
    return {tr("Create a Patient Account"), tr("Create a Patient Account with Health ID")};
}

QStringList PatientProfileForm::ethnicityTexts() {
    QStringList texts{kNone};
    // Walks the vocabulary by position, so list entry value+1 is the display text of value.
    for (int value = 0; value < EthnicityVocabulary::texts().size(); ++value) {
        texts << EthnicityVocabulary::displayText(value);
    }
    return texts;
}

QStringList PatientProfileForm::skinTypeTexts() {
    QStringList texts{kNone};
    for (const SkinTypeVocabulary::Entry& entry : SkinTypeVocabulary::entries()) {
        texts << SkinTypeVocabulary::description(entry.value);
    }
    return texts;
}

QDateTime PatientProfileForm::birthDateFrom(const QString& year, const QString& month,
                                            const QString& day) {
    // A partial date yields an invalid QDateTime rather than a malformed string; "1980", "07",
    // "04" becomes "1980-07-04".
    if (year.isEmpty() || month.isEmpty() || day.isEmpty()) {
        return {};
    }
    return ServerDates::dateFromBirthDateString(QStringLiteral("%1-%2-%3").arg(year, month, day));
}

Patient::Profile PatientProfileForm::profileFrom(const Fields& fields) {
    Patient::Profile profile;
    profile.firstName = fields.firstName;
    profile.lastName = fields.lastName;
    profile.healthNo = fields.healthId;
    profile.email = fields.email;
    profile.gender = fields.gender;
    profile.birthDate = birthDateFrom(fields.year, fields.month, fields.day);
    // Index 0 ("-") becomes -1 for no choice; index 3 becomes ethnicity 2.
    profile.ethnicity = fields.ethnicityIndex - 1;
    profile.ethnicityOther = fields.ethnicityOther;
    // The same one-place shift as for ethnicity.
    profile.skinType = fields.skinTypeIndex - 1;
    profile.cancerHistory = fields.cancerHistory;
    profile.familyCancerHistory = fields.familyCancerHistory;
    profile.nonMelanomaCancerHistory = fields.nonMelanomaCancerHistory;
    profile.phoneNumber = fields.phone;
    return profile;
}

PatientProfileForm::Fields PatientProfileForm::fieldsFrom(const Patient& patient) {
    // Names and e-mail come from the User part; the patient-only fields are filled below.
    Fields fields = fieldsFromUser(patient);
    fields.healthId = patient.healthNo();
    // The phone field is read from the work phone.
    fields.phone = patient.workPhone();
    const QDateTime born = patient.birthDate();
    if (born.isValid()) {
        // Birth dates are read at local midnight, so they are split in local time too; in UTC a
        // zone east of Greenwich would show, and save back, the day before.
        const QDate date = born.toLocalTime().date();
        fields.year = date.toString(QStringLiteral("yyyy"));
        fields.month = date.toString(QStringLiteral("MM"));
        fields.day = date.toString(QStringLiteral("dd"));
    }
    fields.gender = static_cast<int>(patient.gender());
    // The reverse shift: a stored -1 lands on "-" at index 0.
    fields.ethnicityIndex = static_cast<int>(patient.ethnicity()) + 1;
    fields.ethnicityOther = patient.ethnicityOther();
    fields.skinTypeIndex = static_cast<int>(patient.skinType()) + 1;
    fields.cancerHistory = static_cast<int>(patient.cancerHistory());
    fields.familyCancerHistory = static_cast<int>(patient.familyCancerHistory());
    fields.nonMelanomaCancerHistory = static_cast<int>(patient.nonMelanomaCancerHistory());
    return fields;
}

PatientProfileForm::Fields PatientProfileForm::fieldsFromUser(const User& user) {
    Fields fields;
    fields.email = user.email();
    fields.firstName = user.firstName();
    fields.lastName = user.lastName();
    return fields;
}

bool PatientProfileForm::isOtherEthnicityIndex(int index) {
    // kOther's vocabulary value is offset by one for the leading "-".
    return index == EthnicityVocabulary::kOther + 1;
}

QString PatientProfileForm::ethnicityOtherAfterChoice(int index, const QString& text) {
    return isOtherEthnicityIndex(index) ? text : QString();
}

PatientProfileForm::RequiredMarks PatientProfileForm::requiredMarksFor(FormType type) {
    // An account without Health ID marks the names as required; with Health ID only the Health ID
    // is marked.
    return type == FormType::Account ? RequiredMarks{true, false} : RequiredMarks{false, true};
}

} // namespace cutivo
