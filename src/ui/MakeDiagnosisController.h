#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <array>
#include <functional>
#include <memory>

#include "clinical/MakeDiagnosisModel.h"

namespace cutivo {

class Checkup;
class Diagnosis;
class Doctor;

// The decisions of the diagnosis editor, free of widgets: which checkup is diagnosed, the
// type-ahead search of the three diagnosis names, which rows and type buttons are shown or
// selected, the confirmation before edited notes are discarded, the attachments, the height and
// the submit sequence. The editor widget shows what this says and forwards the doctor's input.
class MakeDiagnosisController {
public:
    enum class Field { Primary = 0, Secondary = 1, Tertiary = 2 };
    // How the secondary or tertiary row is shown.
    enum class RowState { Hidden, AddButton, FieldShown };
    using Completion = std::function<void(bool success, const QVariant& content)>;

    struct Dependencies {
        // The platform's catalogue search; the completion may run later, or never.
        std::function<void(const QString& keyword, Completion)> searchDiagnosisNames;
        // The doctors a referral can go to, in the order shown.
        std::function<QList<Doctor*>()> networkDoctors;
        // Asks a yes/no question; true for "Yes".
        std::function<bool(const QString& title, const QString& text)> confirm;
        // Shows the message of a failed check.
        std::function<void(const QString& message)> showError;
        // Saves the store; false when that failed.
        std::function<bool()> saveStore;
        // Uploads the written diagnosis at once.
        std::function<void(Diagnosis*)> uploadDiagnosis;
        // Starts the sync with the paired phone.
        std::function<void()> syncPhone;
        // Pulls the doctor's network connections from the platform; `done` runs afterwards.
        std::function<void(std::function<void()> done)> refreshNetwork;
    };

    static constexpr int kClinicalHeight = 770;
    static constexpr int kPathologyHeight = 650;
    static constexpr int kAttachmentRowHeight = 32;
    // Picture files larger than this are left out unread.
    static constexpr qint64 kMaxAttachmentBytes = 40 * 1024 * 1024;
    static constexpr int kMinSearchLength = 3;

    MakeDiagnosisController(Doctor* currentDoctor, Dependencies dependencies);

    // The newest checkup that has pictures and at least one dated picture; none otherwise.
    static Checkup* latestCheckupWithDatedImages(const QList<Checkup*>& checkups);
    void setCheckupList(const QList<Checkup*>& checkups);
    Checkup* latestCheckup() const { return model_.checkup(); }

    // Tabs and visit-type buttons; each resets the composition.
    void selectClinicalTab();
    void selectPathologyTab();
    void selectClinicalVisit();
    void selectTeleVisit();
    bool isPathology() const { return model_.visitType() == 2; }

    // A diagnosis field's text changed: stores it and searches for more than two characters.
    void fieldTextChanged(Field field, const QString& text);
    const QString& fieldText(Field field) const { return fieldTexts_[index(field)]; }
    const QList<QVariantMap>& results(Field field) const { return results_[index(field)]; }
    QStringList resultNames(Field field) const;
    // Chooses a result of the field's list; false for an index past the list.
    bool chooseResult(Field field, int row);
    // Called when a field's result list was replaced.
    std::function<void(Field)> onResultsChanged;

    // The add button of the secondary or tertiary row, and its "X".
    void openRow(Field field);
    void closeRow(Field field);
    RowState rowState(Field field) const { return rowStates_[index(field)]; }

    // A type button (an action button or the referral button's title); false when the doctor
    // kept the current notes.
    bool chooseType(int type);
    // Drop-down choices: the selected index minus 1 (-1 for the placeholder item).
    void chooseInterval(int interval);
    void chooseBiopsyType(int biopsyType);
    bool chooseReferralDoctor(int doctorIndex);
    // The type button drawn selected; -1 for none.
    int selectedTypeButton() const { return selectedButton_; }
    QStringList referralDoctorItems() const;
    void reloadDoctors();
    // Pulls the network connections, then saves the store and reloads the doctors.
    void refreshNetwork();
    std::function<void()> onDoctorsChanged;
    const QList<Doctor*>& doctors() const { return doctors_; }

    void setNotes(const QString& notes) { model_.setSavedNotes(notes); }
    void setBiopsyDate(const QDateTime& date) { model_.setBiopsyDate(date); }
    void setResultDate(const QDateTime& date) { model_.setResultDate(date); }

    // Reads and appends the picture files; files that cannot be read or decoded are left out.
    // Returns how many were added.
    int addAttachmentFiles(const QStringList& paths);
    void removeAttachment(int index) { model_.removeTakenImageAt(index); }
    QStringList attachmentNames() const;

    // The panel's height without the questionnaire.
    int contentHeight() const;

    // Validates, writes, attaches, saves, resets and starts the uploads; the written diagnosis,
    // or none when a check failed (its message went to `showError`).
    Diagnosis* submit();
    // Called with the written diagnosis before its attachments are made.
    std::function<void(Diagnosis*)> onSubmitted;

    const MakeDiagnosisModel& model() const { return model_; }
    MakeDiagnosisModel& model() { return model_; }

private:
    static int index(Field field) { return static_cast<int>(field); }
    void resetForVisitType(int visitType);
    void storeName(Field field, const NamedDiagnosis& value);
    void updateRows();
    void search(Field field, const QString& keyword);
    void applyResults(Field field, const QString& keyword, bool success, const QVariant& content);
    bool confirmDiscardingNotes(int type);
    void changeType(int type);

    Dependencies deps_;
    MakeDiagnosisModel model_;
    std::array<QString, 3> fieldTexts_;
    std::array<QList<QVariantMap>, 3> results_;
    std::array<RowState, 3> rowStates_{RowState::FieldShown, RowState::Hidden, RowState::Hidden};
    QList<Doctor*> doctors_;
    int selectedButton_ = -1;
    std::shared_ptr<char> alive_ = std::make_shared<char>(); // outlived by late answers
};

} // namespace cutivo
