#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

#include "clinical/NamedDiagnosis.h"

namespace cutivo {

class Checkup;
class Diagnosis;
class DiagnosisTemplate;
class Doctor;

// The diagnosis a doctor is composing on a checkup, while the editor is open: visit type,
// diagnosis type, follow-up interval, biopsy type, referral, named diagnoses, dates, attachments
// and the notes pre-filled from the doctor's templates. Refers to store records without owning
// them; nothing reaches the store until `writeDiagnosisRecord`.
class MakeDiagnosisModel {
public:
    // `selectedAction` values besides the diagnosis types.
    static constexpr int kNoAction = -1;
    static constexpr int kPathologyAction = -2;

    // An attached picture: the file's last path component and the decoded image.
    struct Attachment {
        QString filename;
        QImage data;
    };

    // `currentDoctor` is the logged-in doctor: whose templates fill the notes and who signs the
    // written record.
    explicit MakeDiagnosisModel(Doctor* currentDoctor, Checkup* checkup = nullptr);

    // Sets the checkup, empties the attachments and runs `resetModel`.
    void initWithCheckup(Checkup* checkup);
    // Chooses the visit type from the checkup's diagnoses and clears the composition.
    void resetModel();
    // Clears the composition, keeping the visit type.
    void resetModelForVisitTypeChange();

    // Pre-fills the notes from the current doctor's template for the selected type.
    void updateSavedNotes();
    // Whether the notes differ from what the templates would fill in for the selected type.
    bool isSavedNotesModifiedForCurrentAction() const;
    // The notes composed for a template of the selected type, or for none.
    QString generateFinalDiagnosisTemplateString(const DiagnosisTemplate* diagnosisTemplate) const;
    // The text of the current doctor's follow-up template (option 0), active or not.
    QString followUpDiagnosisTemplate() const;
    // Replaces "[first_name]", "[last_name]" and, with an interval chosen, "[follow_up_duration]".
    QString templatePlaceholderReplacement(const QString& text) const;

    // The first failing check's message (localised), or empty when the composition can be
    // written.
    QString validationMessage() const;
    // Writes the composition into the store's working context (unsaved) and returns the made
    // diagnosis, to which the editor attaches the pictures. Writes nothing and returns null when
    // a check fails (its message goes to `errorMessage`) or no doctor is logged in.
    Diagnosis* writeDiagnosisRecord(QString* errorMessage = nullptr);

    Doctor* currentDoctor() const { return currentDoctor_; }
    Checkup* checkup() const { return checkup_; }
    // Gives the model a new checkup without re-choosing the visit type.
    void setCheckup(Checkup* checkup) { checkup_ = checkup; }

    int visitType() const { return visitType_; }
    void setVisitType(int visitType) { visitType_ = visitType; }
    int selectedAction() const { return selectedAction_; }
    // Stores the type; with a checkup set, pre-fills the notes.
    void setSelectedAction(int type);
    int selectedInterval() const { return selectedInterval_; }
    // Plain setter: the editor runs `updateSavedNotes` after choosing an interval.
    void setSelectedInterval(int index) { selectedInterval_ = index; }
    int biopsySubType() const { return biopsySubType_; }
    void setBiopsySubType(int index) { biopsySubType_ = index; }
    Doctor* referralDoctor() const { return referralDoctor_; }
    void setReferralDoctor(Doctor* doctor) { referralDoctor_ = doctor; }
    bool requiresVisit() const { return requiresVisit_; }
    void setRequiresVisit(bool requiresVisit) { requiresVisit_ = requiresVisit; }
    const QString& savedNotes() const { return savedNotes_; }
    void setSavedNotes(const QString& notes) { savedNotes_ = notes; }
    const QDateTime& biopsyDate() const { return biopsyDate_; }
    void setBiopsyDate(const QDateTime& date) { biopsyDate_ = date; }
    const QDateTime& resultDate() const { return resultDate_; }
    void setResultDate(const QDateTime& date) { resultDate_ = date; }

    const QList<Attachment>& takenImages() const { return takenImages_; }
    void addTakenImage(const Attachment& attachment) { takenImages_.append(attachment); }
    void removeTakenImageAt(int index);

    const NamedDiagnosis& primaryDiagnosisDictionary() const { return primary_; }
    const NamedDiagnosis& secondaryDiagnosisDictionary() const { return secondary_; }
    const NamedDiagnosis& tertiaryDiagnosisDictionary() const { return tertiary_; }
    void setPrimaryDiagnosisDictionary(const NamedDiagnosis& value) { primary_ = value; }
    void setSecondaryDiagnosisDictionary(const NamedDiagnosis& value) { secondary_ = value; }
    void setTertiaryDiagnosisDictionary(const NamedDiagnosis& value) { tertiary_ = value; }
    // A typed name: category 0.
    void setPrimaryDiagnosis(const QString& name, qint64 diagnosisID = 0);
    void setSecondaryDiagnosis(const QString& name, qint64 diagnosisID = 0);
    void setTertiaryDiagnosis(const QString& name, qint64 diagnosisID = 0);

private:
    bool isIntervalChosen() const;
    // Any one of the current doctor's templates for the option; null when it has none.
    const DiagnosisTemplate* templateForOption(qint64 option) const;
    int visitTypeFromHistory() const;

    Diagnosis* targetDiagnosis();
    void writeStatus(Diagnosis* diagnosis) const;
    void writeSignature(Diagnosis* diagnosis, const QDateTime& now) const;
    void writeNamedDiagnoses(Diagnosis* diagnosis) const;
    void writeReferralRequest(Diagnosis* referring, const QDateTime& now) const;

    Doctor* currentDoctor_ = nullptr;
    Checkup* checkup_ = nullptr;
    int visitType_ = 1;
    int selectedAction_ = kNoAction;
    int selectedInterval_ = -1;
    int biopsySubType_ = -1;
    Doctor* referralDoctor_ = nullptr;
    bool requiresVisit_ = false;
    QString savedNotes_;
    QDateTime biopsyDate_;
    QDateTime resultDate_;
    QList<Attachment> takenImages_;
    NamedDiagnosis primary_;
    NamedDiagnosis secondary_;
    NamedDiagnosis tertiary_;
};

} // namespace cutivo
