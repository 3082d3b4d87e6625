/*
 * Holds the make-diagnosis editor's state for one checkup and turns it into diagnosis records. The
 * visit type comes from the checkup's history, and resetting for a visit type clears every choice.
 * Choosing an action refills the note from the current doctor's matching template, adding the
 * follow-up template and filling the placeholders. writeDiagnosisRecord validates first, then
 * fills either the doctor's own pending request or a new diagnosis, and for a referral also
 * creates the referred doctor's pending request.
 */
#include "clinical/MakeDiagnosisModel.h"

#include <QtGlobal>

#include "clinical/BiopsyTypeVocabulary.h"
#include "clinical/ClinicalText.h"
#include "clinical/DiagnosisTypeVocabulary.h"
#include "clinical/FollowUpIntervalVocabulary.h"
#include "clinical/VisitTypeVocabulary.h"
#include "log/Log.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/DiagnosisTemplate.h"
#include "model/entities/Doctor.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"

namespace cutivo {

namespace {

// Follow-up templates are stored under the option number of the FollowUp type.
constexpr qint64 kFollowUpOption = DiagnosisTypeVocabulary::FollowUp;

QDateTime now() {
    return QDateTime::currentDateTimeUtc();
}

} // namespace

// currentDoctor_ is set in the initialiser list before initWithCheckup runs, because resetting
// reaches templateForOption, which reads it.
MakeDiagnosisModel::MakeDiagnosisModel(Doctor* currentDoctor, Checkup* checkup)
    : currentDoctor_(currentDoctor) {
    initWithCheckup(checkup);
}

void MakeDiagnosisModel::initWithCheckup(Checkup* checkup) {
    checkup_ = checkup;
    takenImages_.clear();
    resetModel();
}

void MakeDiagnosisModel::resetModel() {
    visitType_ = visitTypeFromHistory();
    resetModelForVisitTypeChange();
}

// Tele-consult when the checkup's last made diagnosis is a referral, or it has a pending
// request, that asked for no office visit; clinical otherwise.
int MakeDiagnosisModel::visitTypeFromHistory() const {
    if (checkup_ == nullptr) {
        return VisitTypeVocabulary::Clinical;
    }
    if (const Diagnosis* last = checkup_->lastDiagnosis()) {
        if (!last->isOfficeVisit() && last->statusId() == DiagnosisTypeVocabulary::Referral) {
            return VisitTypeVocabulary::TeleConsult;
        }
    }
    if (const Diagnosis* pending = checkup_->lastPendingDiagnosis()) {
        if (!pending->isOfficeVisit()) {
            return VisitTypeVocabulary::TeleConsult;
        }
    }
    return VisitTypeVocabulary::Clinical;
}

void MakeDiagnosisModel::resetModelForVisitTypeChange() {
    selectedInterval_ = FollowUpIntervalVocabulary::kNone;
    savedNotes_.clear();
    // Runs after the interval is cleared, so the notes it regenerates carry no follow-up text.
    setSelectedAction(kNoAction);
    biopsySubType_ = BiopsyTypeVocabulary::kNone;
    referralDoctor_ = nullptr;
    requiresVisit_ = false;
    biopsyDate_ = now();
    resultDate_ = now();
    primary_ = {};
    secondary_ = {};
    tertiary_ = {};
    takenImages_.clear();
}

void MakeDiagnosisModel::setSelectedAction(int type) {
    selectedAction_ = type;
    // Without a checkup the notes are not regenerated; validationMessage reports the missing
    // checkup before the empty note anyway.
    if (checkup_ != nullptr) {
        updateSavedNotes();
    }
}

void MakeDiagnosisModel::updateSavedNotes() {
    // With no template for the action, the notes become the follow-up-only text. That text is
    // empty unless there is no action and an interval is chosen. An inactive template leaves the
    // current notes untouched.
    const DiagnosisTemplate* found = templateForOption(selectedAction_);
    if (found == nullptr) {
        savedNotes_ = generateFinalDiagnosisTemplateString(nullptr);
    } else if (found->isActive()) {
        savedNotes_ = generateFinalDiagnosisTemplateString(found);
    }
}

bool MakeDiagnosisModel::isSavedNotesModifiedForCurrentAction() const {
    // Empty notes never count as edited. With no action, they count only when an interval is
    // chosen and they differ from the follow-up-only text. For an action without a template, any
    // notes count. With an inactive template, none do.
    if (savedNotes_.isEmpty()) {
        return false;
    }
    if (selectedAction_ < 0) {
        return selectedAction_ == kNoAction && isIntervalChosen() &&
               savedNotes_ != generateFinalDiagnosisTemplateString(nullptr);
    }
    const DiagnosisTemplate* found = templateForOption(selectedAction_);
    if (found == nullptr) {
        return true;
    }
    return found->isActive() && savedNotes_ != generateFinalDiagnosisTemplateString(found);
}

QString MakeDiagnosisModel::generateFinalDiagnosisTemplateString(
    const DiagnosisTemplate* diagnosisTemplate) const {
    QString text;
    // Example: an active template "See [first_name]." with the 3-month interval becomes that text,
    // a blank line and the follow-up template. Then [first_name] becomes the patient's first name
    // and [follow_up_duration] the localised "3 Months".
    if (selectedAction_ >= 0 && diagnosisTemplate != nullptr) {
        text = diagnosisTemplate->diagnosisTemplate();
        if (isIntervalChosen()) {
            text += QStringLiteral("\n\n") + followUpDiagnosisTemplate();
        }
    } else if (selectedAction_ == kNoAction && diagnosisTemplate == nullptr && isIntervalChosen()) {
        text = followUpDiagnosisTemplate();
    }
    return templatePlaceholderReplacement(text);
}

QString MakeDiagnosisModel::followUpDiagnosisTemplate() const {
    const DiagnosisTemplate* followUp = templateForOption(kFollowUpOption);
    return followUp ? followUp->diagnosisTemplate() : QString();
}

// A missing checkup, mole or patient turns the name placeholders into empty strings.
// [follow_up_duration] stays literal when no interval is chosen.
QString MakeDiagnosisModel::templatePlaceholderReplacement(const QString& text) const {
    const Mole* mole = checkup_ ? checkup_->mole() : nullptr;
    const Patient* patient = mole ? mole->patient() : nullptr;
    QString result = text;
    result.replace(QStringLiteral("[first_name]"), patient ? patient->firstName() : QString());
    result.replace(QStringLiteral("[last_name]"), patient ? patient->lastName() : QString());
    if (isIntervalChosen()) {
        result.replace(QStringLiteral("[follow_up_duration]"),
                       FollowUpIntervalVocabulary::displayText(selectedInterval_));
    }
    return result;
}

// Checks run in this order and only the first failure is reported, so a missing checkup or empty
// note hides the rest. A type is required only for tele-consult, a primary diagnosis only for
// pathology, and a biopsy type only for a clinical biopsy.
QString MakeDiagnosisModel::validationMessage() const {
    if (checkup_ == nullptr) {
        return ClinicalText::localized(
            QT_TRANSLATE_NOOP("Clinical", "Please select a mole with images."));
    }
    if (savedNotes_.isEmpty()) {
        return ClinicalText::localized(
            QT_TRANSLATE_NOOP("Clinical", "The note field cannot be blank."));
    }
    if (visitType_ == VisitTypeVocabulary::TeleConsult && selectedAction_ == kNoAction) {
        return ClinicalText::localized(
            QT_TRANSLATE_NOOP("Clinical", "Please select a diagnosis type"));
    }
    if (visitType_ == VisitTypeVocabulary::Pathology && primary_.name.isEmpty()) {
        return ClinicalText::localized(
            QT_TRANSLATE_NOOP("Clinical", "Please enter at least a primary diagnosis"));
    }
    if (selectedAction_ == DiagnosisTypeVocabulary::Referral && referralDoctor_ == nullptr) {
        return ClinicalText::localized(
            QT_TRANSLATE_NOOP("Clinical", "Please select a doctor to refer to."));
    }
    if (selectedAction_ == DiagnosisTypeVocabulary::BiopsyExcision &&
        visitType_ == VisitTypeVocabulary::Clinical &&
        !BiopsyTypeVocabulary::isBiopsyType(biopsySubType_)) {
        return ClinicalText::localized(
            QT_TRANSLATE_NOOP("Clinical", "Please select a biopsy type"));
    }
    return {};
}

// Both a validation failure and a missing signed-in doctor return null; only the first fills
// errorMessage, while the second just logs.
Diagnosis* MakeDiagnosisModel::writeDiagnosisRecord(QString* errorMessage) {
    const QString message = validationMessage();
    if (!message.isEmpty()) {
        if (errorMessage != nullptr) {
            *errorMessage = message;
        }
        return nullptr;
    }
    if (currentDoctor_ == nullptr) {
        LOG_ERROR("MyError: no logged-in doctor to sign the diagnosis");
        return nullptr;
    }
    // One timestamp serves the diagnosis and any referral request, so both carry the same date.
    const QDateTime writtenAt = now();
    Diagnosis* diagnosis = targetDiagnosis();
    diagnosis->setNotes(savedNotes_);
    writeStatus(diagnosis);
    diagnosis->setType(visitType_);
    diagnosis->setIsOfficeVisit(requiresVisit_);
    writeSignature(diagnosis, writtenAt);
    if (selectedAction_ == DiagnosisTypeVocabulary::Referral) {
        writeReferralRequest(diagnosis, writtenAt);
    }
    // Without a valid biopsy index the field is not written, so a reused pending request keeps
    // whatever it held.
    if (selectedAction_ == DiagnosisTypeVocabulary::BiopsyExcision &&
        BiopsyTypeVocabulary::isBiopsyType(biopsySubType_)) {
        diagnosis->setBiopsyType(BiopsyTypeVocabulary::storedValue(biopsySubType_));
    }
    diagnosis->setInterval(FollowUpIntervalVocabulary::months(selectedInterval_));
    writeNamedDiagnoses(diagnosis);
    return diagnosis;
}

// The current doctor's pending request on the checkup when there is one (answered in place),
// else a new diagnosis.
Diagnosis* MakeDiagnosisModel::targetDiagnosis() {
    QList<Diagnosis*> pending;
    // Only requests that are not deleted, still pending and assigned to the current doctor
    // qualify.
    for (Diagnosis* candidate : checkup_->diagnoses()) {
        if (!candidate->objectDeleted() && candidate->isDiagnosisPending() &&
            candidate->doctorSsid() == currentDoctor_->ssid()) {
            pending.append(candidate);
        }
    }
    if (pending.isEmpty()) {
        return Diagnosis::onlineDiagnosisWithCheckup(checkup_);
    }
    // With several matches, this is logged and the most recently modified one is answered; the
    // others are not touched here.
    if (pending.size() > 1) {
        LOG_ERROR("********* TWO OBJECTS IN THE filtered array, in {}", "writeDiagnosisRecord");
    }
    Diagnosis* latest = pending.first();
    // The comparison is strict, so on equal modification times the first in list order wins.
    for (Diagnosis* candidate : pending) {
        if (candidate->lastModified() > latest->lastModified()) {
            latest = candidate;
        }
    }
    return latest;
}

void MakeDiagnosisModel::writeStatus(Diagnosis* diagnosis) const {
    if (visitType_ == VisitTypeVocabulary::Pathology) {
        // A written pathology result is made, never a pending request.
        diagnosis->setStatusId(selectedAction_ == kNoAction ? Diagnosis::NoType : selectedAction_);
        diagnosis->setBiopsyDate(biopsyDate_);
        diagnosis->setResultDate(resultDate_);
    } else if (selectedAction_ < 0) {
        diagnosis->setStatusId(Diagnosis::NoType);
    } else {
        diagnosis->setStatus(
            DiagnosisTypeVocabulary::statusText(selectedAction_, selectedInterval_));
        diagnosis->setStatusId(selectedAction_);
    }
}

void MakeDiagnosisModel::writeSignature(Diagnosis* diagnosis, const QDateTime& writtenAt) const {
    diagnosis->setDoctor(currentDoctor_->name());
    diagnosis->setDoctorSsid(currentDoctor_->ssid());
    const bool refers =
        selectedAction_ == DiagnosisTypeVocabulary::Referral && referralDoctor_ != nullptr;
    // Always written and cleared to a null variant unless this is a referral with a doctor, so an
    // answered request loses any earlier referred doctor.
    diagnosis->setValue(QStringLiteral("referredDoctorSsid"),
                        refers ? QVariant(referralDoctor_->ssid()) : QVariant());
    diagnosis->setDate(writtenAt);
}

// The referred doctor's pending request, linked to the diagnosis that refers it.
void MakeDiagnosisModel::writeReferralRequest(Diagnosis* referring,
                                              const QDateTime& writtenAt) const {
    // Creates a separate pending request for the referred doctor, with the same visit type and
    // timestamp, pointing back at the referring diagnosis. Validation has already ensured
    // referralDoctor_ is set.
    Diagnosis* request = Diagnosis::onlineDiagnosisWithCheckup(checkup_);
    request->setDoctorSsid(referralDoctor_->ssid());
    request->setDoctor(referralDoctor_->name());
    request->setReferredBy(referring);
    request->setDate(writtenAt);
    request->setType(visitType_);
    request->setStatusId(Diagnosis::Pending);
}

void MakeDiagnosisModel::writeNamedDiagnoses(Diagnosis* diagnosis) const {
    // An id of zero or less, or an empty name, counts as not entered, so it never erases a value
    // already on a reused record.
    if (primary_.id > 0) {
        diagnosis->setPrimaryDiagID(primary_.id);
    }
    if (!primary_.name.isEmpty()) {
        diagnosis->setPrimaryDiagName(primary_.name);
    }
    if (secondary_.id > 0) {
        diagnosis->setSecondaryDiagID(secondary_.id);
    }
    if (!secondary_.name.isEmpty()) {
        diagnosis->setSecondaryDiagName(secondary_.name);
    }
    if (tertiary_.id > 0) {
        diagnosis->setTertiaryDiagID(tertiary_.id);
    }
    if (!tertiary_.name.isEmpty()) {
        diagnosis->setTertiaryDiagName(tertiary_.name);
    }
}

// Valid intervals are 0..3; kNone, -1, means no follow-up is chosen.
bool MakeDiagnosisModel::isIntervalChosen() const {
    return FollowUpIntervalVocabulary::isInterval(selectedInterval_);
}

// Returns the first non-deleted template with that option, in the doctor's list order; null when
// there is no doctor or no match.
const DiagnosisTemplate* MakeDiagnosisModel::templateForOption(qint64 option) const {
    if (currentDoctor_ == nullptr) {
        return nullptr;
    }
    for (const DiagnosisTemplate* candidate : currentDoctor_->diagnosisTemplates()) {
        if (!candidate->objectDeleted() && candidate->option() == option) {
            return candidate;
        }
    }
    return nullptr;
}

void MakeDiagnosisModel::removeTakenImageAt(int index) {
    if (index >= 0 && index < takenImages_.size()) {
        takenImages_.removeAt(index);
    }
}

void MakeDiagnosisModel::setPrimaryDiagnosis(const QString& name, qint64 diagnosisID) {
    primary_ = NamedDiagnosis::typed(name, diagnosisID);
}

void MakeDiagnosisModel::setSecondaryDiagnosis(const QString& name, qint64 diagnosisID) {
    secondary_ = NamedDiagnosis::typed(name, diagnosisID);
}

void MakeDiagnosisModel::setTertiaryDiagnosis(const QString& name, qint64 diagnosisID) {
    tertiary_ = NamedDiagnosis::typed(name, diagnosisID);
}

} // namespace cutivo
