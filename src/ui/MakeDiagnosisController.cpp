/*
 * Drives the diagnosis editor on top of a MakeDiagnosisModel. It picks the checkup to diagnose,
 * keeps the typed text and search results of the primary, secondary and tertiary name fields, and
 * decides which secondary and tertiary rows show. It routes type, interval, biopsy and referral
 * choices to the model, asking before saved notes are discarded. Searches and network refreshes
 * are asynchronous; their callbacks hold a weak pointer to alive_ and do nothing once it has
 * expired. submit validates, writes the diagnosis with its picture attachments, saves the store,
 * resets the editor, and starts upload and phone sync where those dependencies are set.
 */
#include "ui/MakeDiagnosisController.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QObject>
#include <algorithm>

#include "clinical/DiagnosisTypeVocabulary.h"
#include "clinical/VisitTypeVocabulary.h"
#include "log/Log.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/DiagnosisAttachment.h"
#include "model/entities/Doctor.h"
#include "model/entities/Image.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {

namespace {

// The most search records kept from one reply; the rest are dropped.
constexpr int kMaxSearchResults = 200;
// Allocation limit for decoding one picture, in megabytes, the unit QImageReader takes.
constexpr int kMaxImageMegabytes = 256;

// True when the checkup has at least one micro image with a valid date.
bool hasDatedImages(const Checkup* checkup) {
    const QList<Image*> images = checkup->microImages();
    return !images.isEmpty() && std::any_of(images.cbegin(), images.cend(), [](const Image* image) {
        return image->date().isValid();
    });
}

// Reads one picture file with its size and decoded area bounded; a null image when it fails.
QImage readPicture(const QString& path) {
    const QFileInfo info(path);
    // Missing files, directories and files over the attachment byte limit return a null image
    // without being opened.
    if (!info.isFile() || info.size() > MakeDiagnosisController::kMaxAttachmentBytes) {
        return {};
    }
    QImageReader reader(path);
    reader.setAllocationLimit(kMaxImageMegabytes);
    // Applies the file's orientation data, so a rotated photo is read upright.
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

MakeDiagnosisController::MakeDiagnosisController(Doctor* currentDoctor, Dependencies dependencies)
    : deps_(std::move(dependencies))
    , model_(currentDoctor) {
    // The referral doctor list is loaded once here and again after each network refresh.
    reloadDoctors();
}

Checkup* MakeDiagnosisController::latestCheckupWithDatedImages(const QList<Checkup*>& checkups) {
    Checkup* latest = nullptr;
    for (Checkup* checkup : checkups) {
        if (checkup == nullptr || !hasDatedImages(checkup)) {
            continue;
        }
        // The strict comparison keeps the first of several checkups with the same date; the model
        // gets null when no checkup has dated images.
        if (latest == nullptr || checkup->date() > latest->date()) {
            latest = checkup;
        }
    }
    return latest;
}

void MakeDiagnosisController::setCheckupList(const QList<Checkup*>& checkups) {
    model_.setCheckup(latestCheckupWithDatedImages(checkups));
}

// Resets the composition and the editor's own state; a negative visit type keeps the one the
// model chooses from the checkup's history.
void MakeDiagnosisController::resetForVisitType(int visitType) {
    model_.resetModel();
    // The search results of all three fields are cleared along with the composition.
    for (QList<QVariantMap>& list : results_) {
        list.clear();
    }
    if (visitType >= 0) {
        model_.setVisitType(visitType);
    }
    fieldTexts_ = {};
    // -1 means no type button is selected.
    selectedButton_ = -1;
    updateRows();
}

void MakeDiagnosisController::selectClinicalTab() {
    resetForVisitType(VisitTypeVocabulary::Clinical);
}

void MakeDiagnosisController::selectPathologyTab() {
    resetForVisitType(VisitTypeVocabulary::Pathology);
    // The action is set after the reset, so it holds in the fresh composition.
    model_.setSelectedAction(MakeDiagnosisModel::kPathologyAction);
}

void MakeDiagnosisController::selectClinicalVisit() {
    resetForVisitType(VisitTypeVocabulary::Clinical);
}

void MakeDiagnosisController::selectTeleVisit() {
    resetForVisitType(VisitTypeVocabulary::TeleConsult);
}

void MakeDiagnosisController::storeName(Field field, const NamedDiagnosis& value) {
    switch (field) {
    case Field::Primary:
        model_.setPrimaryDiagnosisDictionary(value);
        break;
    case Field::Secondary:
        model_.setSecondaryDiagnosisDictionary(value);
        break;
    case Field::Tertiary:
        model_.setTertiaryDiagnosisDictionary(value);
        break;
    }
}

void MakeDiagnosisController::fieldTextChanged(Field field, const QString& text) {
    // The typed text is stored as the field's name at once, so validation and row visibility
    // follow what is typed before any result is chosen. A search starts only at kMinSearchLength
    // characters or more.
    fieldTexts_[index(field)] = text;
    storeName(field, NamedDiagnosis::typed(text));
    if (text.size() >= kMinSearchLength) {
        search(field, text);
    }
    updateRows();
}

void MakeDiagnosisController::search(Field field, const QString& keyword) {
    if (!deps_.searchDiagnosisNames) {
        LOG_INFO("Diagnosis name search left out: no platform in this build");
        return;
    }
    std::weak_ptr<char> alive = alive_;
    deps_.searchDiagnosisNames(keyword,
                               [this, alive, field, keyword](bool ok, const QVariant& content) {
                                   if (alive.expired()) {
                                       return;
                                   }
                                   applyResults(field, keyword, ok, content);
                               });
}

void MakeDiagnosisController::applyResults(Field field, const QString& keyword, bool success,
                                           const QVariant& content) {
    // Results are dropped when the search failed, when the field's text has changed since the
    // search was sent, or when the reply is not a list. For example, a reply for "mel" that
    // arrives after the user typed "mela" is ignored.
    if (!success || fieldTexts_[index(field)] != keyword ||
        content.typeId() != QMetaType::QVariantList) {
        return;
    }
    QList<QVariantMap> records;
    const QVariantList list = content.toList();
    for (const QVariant& item : list) {
        if (records.size() >= kMaxSearchResults) {
            break;
        }
        // Items that are not maps are skipped and do not count toward the limit.
        if (item.typeId() == QMetaType::QVariantMap) {
            records.append(item.toMap());
        }
    }
    // Replaces the field's earlier results, then tells the view which field to redraw.
    results_[index(field)] = records;
    if (onResultsChanged) {
        onResultsChanged(field);
    }
}

QStringList MakeDiagnosisController::resultNames(Field field) const {
    QStringList names;
    for (const QVariantMap& record : results_[index(field)]) {
        names.append(record.value(QStringLiteral("name")).toString());
    }
    return names;
}

bool MakeDiagnosisController::chooseResult(Field field, int row) {
    const QList<QVariantMap>& list = results_[index(field)];
    if (row < 0 || row >= list.size()) {
        return false;
    }
    // The chosen record becomes the field's name and its text, so a later reply for an older
    // keyword no longer matches in applyResults.
    const NamedDiagnosis chosen = NamedDiagnosis::fromSearchResult(list.at(row));
    storeName(field, chosen);
    fieldTexts_[index(field)] = chosen.name;
    updateRows();
    return true;
}

// Secondary and tertiary rows: hidden without the name above, only the add button without
// their own name, left as they are with both.
void MakeDiagnosisController::updateRows() {
    const std::array<QString, 3> names{model_.primaryDiagnosisDictionary().name,
                                       model_.secondaryDiagnosisDictionary().name,
                                       model_.tertiaryDiagnosisDictionary().name};
    // Row 0, the primary field, is never changed here. Example: primary "Nevus" with secondary and
    // tertiary empty gives row 1 AddButton and row 2 Hidden. A row that has its own name and the
    // name above keeps its current state, such as FieldShown.
    for (int row = 1; row < 3; ++row) {
        if (names[row - 1].isEmpty()) {
            rowStates_[row] = RowState::Hidden;
        } else if (names[row].isEmpty()) {
            rowStates_[row] = RowState::AddButton;
        }
    }
}

void MakeDiagnosisController::openRow(Field field) {
    // The primary row has no closed state, so opening it changes nothing.
    if (field != Field::Primary) {
        rowStates_[index(field)] = RowState::FieldShown;
    }
}

void MakeDiagnosisController::closeRow(Field field) {
    if (field == Field::Primary) {
        return;
    }
    // Closing clears the row's name, text and results; updateRows then shows its add button and
    // may hide the row below it.
    storeName(field, {});
    fieldTexts_[index(field)].clear();
    results_[index(field)].clear();
    updateRows();
}

bool MakeDiagnosisController::confirmDiscardingNotes(int type) {
    // No question is needed when the type does not change or the saved notes for the current
    // action are unmodified. With no confirm dependency, a change that would discard notes is
    // refused.
    if (type == model_.selectedAction() || !model_.isSavedNotesModifiedForCurrentAction()) {
        return true;
    }
    if (!deps_.confirm) {
        return false;
    }
    return deps_.confirm(
        QObject::tr("Diagnosis Notes"),
        QObject::tr("Your current notes will be discarded. Do you want to continue?"));
}

void MakeDiagnosisController::changeType(int type) {
    // Selects the button and the model action without asking; callers that may discard notes go
    // through chooseType.
    selectedButton_ = type;
    model_.setSelectedAction(type);
}

bool MakeDiagnosisController::chooseType(int type) {
    if (!confirmDiscardingNotes(type)) {
        return false;
    }
    changeType(type);
    return true;
}

void MakeDiagnosisController::chooseInterval(int interval) {
    model_.setSelectedInterval(interval);
    // A negative interval is passed to the model but does not update the saved notes.
    if (interval >= 0) {
        model_.updateSavedNotes();
    }
}

void MakeDiagnosisController::chooseBiopsyType(int biopsyType) {
    model_.setBiopsySubType(biopsyType);
    // Picking a biopsy subtype selects the biopsy/excision type directly, without the discard
    // question.
    changeType(DiagnosisTypeVocabulary::BiopsyExcision);
}

bool MakeDiagnosisController::chooseReferralDoctor(int doctorIndex) {
    // An index outside the list unselects the referral: the referral button is cleared if it was
    // selected, the doctor and the action are reset, and no confirmation is asked.
    if (doctorIndex < 0 || doctorIndex >= doctors_.size()) {
        if (selectedButton_ == DiagnosisTypeVocabulary::Referral) {
            selectedButton_ = -1;
        }
        model_.setReferralDoctor(nullptr);
        model_.setSelectedAction(MakeDiagnosisModel::kNoAction);
        return true;
    }
    if (!confirmDiscardingNotes(DiagnosisTypeVocabulary::Referral)) {
        return false;
    }
    model_.setReferralDoctor(doctors_.at(doctorIndex));
    changeType(DiagnosisTypeVocabulary::Referral);
    return true;
}

void MakeDiagnosisController::reloadDoctors() {
    // Empty when no doctor source is set.
    doctors_ = deps_.networkDoctors ? deps_.networkDoctors() : QList<Doctor*>{};
}

void MakeDiagnosisController::refreshNetwork() {
    if (!deps_.refreshNetwork) {
        return;
    }
    std::weak_ptr<char> alive = alive_;
    deps_.refreshNetwork([this, alive] {
        if (alive.expired()) {
            return;
        }
        // After the refresh, the store is saved, then the doctor list is reloaded and the view is
        // told that it changed.
        if (deps_.saveStore) {
            deps_.saveStore();
        }
        reloadDoctors();
        if (onDoctorsChanged) {
            onDoctorsChanged();
        }
    });
}

QStringList MakeDiagnosisController::referralDoctorItems() const {
    // Item 0 is the placeholder, so doctor i appears at item i + 1.
    QStringList items{QObject::tr("Select a Doctor")};
    for (const Doctor* doctor : doctors_) {
        items.append(doctor->name());
    }
    return items;
}

int MakeDiagnosisController::addAttachmentFiles(const QStringList& paths) {
    int added = 0;
    for (const QString& path : paths) {
        const QImage picture = readPicture(path);
        // Unreadable or oversized files are skipped, and the count covers only the pictures added;
        // for example, it is 1 for one good file out of three.
        if (picture.isNull()) {
            LOG_INFO("Attachment left out: not a readable picture");
            continue;
        }
        model_.addTakenImage({QFileInfo(path).fileName(), picture});
        ++added;
    }
    return added;
}

QStringList MakeDiagnosisController::attachmentNames() const {
    QStringList names;
    for (const MakeDiagnosisModel::Attachment& attachment : model_.takenImages()) {
        names.append(attachment.filename);
    }
    return names;
}

int MakeDiagnosisController::contentHeight() const {
    // The pathology height grows by one attachment row per picture; for example, two pictures add
    // 2 × kAttachmentRowHeight to kPathologyHeight. The clinical height is fixed.
    if (isPathology()) {
        return kPathologyHeight +
               kAttachmentRowHeight * static_cast<int>(model_.takenImages().size());
    }
    return kClinicalHeight;
}

Diagnosis* MakeDiagnosisController::submit() {
    const QString message = model_.validationMessage();
    // A validation message stops the submit before anything is written; it is shown when an error
    // display is set.
    if (!message.isEmpty()) {
        if (deps_.showError) {
            deps_.showError(message);
        }
        return nullptr;
    }
    // The attachments are read before the write and the reset below, then attached to the written
    // record afterwards.
    const QList<MakeDiagnosisModel::Attachment> attachments = model_.takenImages();
    Diagnosis* written = model_.writeDiagnosisRecord();
    if (written == nullptr) {
        return nullptr;
    }
    // onSubmitted sees the diagnosis before the attachments are linked and the store is saved.
    if (onSubmitted) {
        onSubmitted(written);
    }
    for (const MakeDiagnosisModel::Attachment& attachment : attachments) {
        DiagnosisAttachment* made =
            DiagnosisAttachment::imageWithNSImage(attachment.data, *written->context());
        made->setDiagnosis(written);
    }
    // A failed save is logged, and the submit still continues.
    if (deps_.saveStore && !deps_.saveStore()) {
        LOG_ERROR("MyError: the store could not be saved after a diagnosis");
    }
    // -1 resets without forcing a visit type.
    resetForVisitType(-1);
    Checkup* checkup = written->checkup();
    // The upload runs only when the checkup exists, its ssid is not -1 and an upload dependency is
    // set; the phone sync follows whenever it is set.
    if (checkup != nullptr && checkup->ssid() != -1 && deps_.uploadDiagnosis) {
        deps_.uploadDiagnosis(written);
    }
    if (deps_.syncPhone) {
        deps_.syncPhone();
    }
    return written;
}

} // namespace cutivo
