/*
 * Holds the state behind a patient's mole list: the full list and a body-region filtered view of
 * it, the selected mole, the current doctor's pending diagnoses, and a Browsing, Adding or
 * Relocating mode for placing markers on the body map. User actions arrive as press and select
 * calls and as map callbacks; the controller writes to the store through the context, pushes
 * changes to the map and the delegate, and calls onChanged so the view reads rows(),
 * pendingCases() and buttons() again. Map queries index the unfiltered list, so marker indices and
 * mole numbers do not move when a filter is applied. Row thumbnails and icons are cached per mole,
 * and the cache is dropped with each new list. Body-site lookup and sync go through replaceable
 * hooks.
 */
#include "ui/MoleListController.h"

#include "clinical/BodySiteLocator.h"
#include "clinical/DiagnosisTypeVocabulary.h"
#include "core/ServerDates.h"
#include "link/MacAppSync.h"
#include "log/Log.h"
#include "model/CoreDataFetches.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/MoleListDelegate.h"
#include "ui/MoleListMap.h"

#include <QCoreApplication>

#include <algorithm>

namespace cutivo {

namespace {

// Lower case without combining marks, so "Épaule" and "epaule" compare equal.
QString foldedForSearch(const QString& text) {
    // NFKD splits an accented letter into a base letter plus combining marks, which the loop
    // drops. For example "É" becomes "E" plus an acute mark, leaving "E", which case folding then
    // turns into "e".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing) {
            continue;
        }
        folded.append(c);
    }
    return folded.toCaseFolded();
}

// Copies the marker's 3D position, surface normal and 2D map location into the form that
// Mole::updateWithMarker takes.
MolePlacement placementOf(const BMMarker& marker) {
    MolePlacement placement;
    placement.x = marker.position.x;
    placement.y = marker.position.y;
    placement.z = marker.position.z;
    placement.nx = marker.normal.x;
    placement.ny = marker.normal.y;
    placement.nz = marker.normal.z;
    placement.locationX = marker.position2D.x;
    placement.locationY = marker.position2D.y;
    return placement;
}

} // namespace

// Hooks wired to the body-site locator and MacAppSync. A caller can pass other Hooks, and each
// call site checks that its hook is set before calling it.
MoleListController::Hooks MoleListController::defaultHooks() {
    Hooks hooks;
    hooks.updateBodySite = [](Mole& mole) { return BodySiteLocator::updateMoleBodySite(mole); };
    hooks.postMole = [] { MacAppSync::postMole(); };
    hooks.syncEntities = [] { MacAppSync::syncEntities(); };
    return hooks;
}

MoleListController::MoleListController(ManagedObjectContext& context, Patient* patient,
                                       qint64 currentDoctorSsid, Hooks hooks)
    : m_context(context)
    , m_patient(patient)
    , m_currentDoctorSsid(currentDoctorSsid)
    , m_hooks(std::move(hooks)) {}

// Replacing the list resets the filter to all regions and drops the cached row details, whose Mole
// pointers may no longer be listed. A selection that is no longer in the list is cleared before
// the pending cases are rebuilt from the new list.
void MoleListController::setMoleList(const QList<Mole*>& moles) {
    m_moleList = moles;
    m_rowDetails.clear();
    if (m_selectedMole != nullptr && !m_moleList.contains(m_selectedMole)) {
        m_selectedMole = nullptr;
    }
    rebuildPendingCases();
    m_filterIndex = kAllRegions;
    m_filteredMoleList = m_moleList;
    // The map markers are refreshed only when the list is not empty.
    if (m_map != nullptr && !m_moleList.isEmpty()) {
        m_map->updateMarkers();
    }
    changed();
}

void MoleListController::reloadFromStore() {
    setMoleList(CoreDataFetches::fetchMolesFromCoreData(m_context, m_patient));
}

// Numbers are 1-based positions in the unfiltered list, so a mole keeps its number under any
// filter. A mole that is not in the list gets 0.
int MoleListController::numberOf(const Mole* mole) const {
    const int index = m_moleList.indexOf(const_cast<Mole*>(mole));
    return index < 0 ? 0 : index + 1;
}

// Unlike chooseMole, this does not notify the delegate and accepts null or the mole already
// selected. While adding or relocating, the map is left alone; a null or unlisted mole only
// refreshes the markers.
void MoleListController::setSelectedMole(Mole* mole) {
    m_selectedMole = mole;
    if (m_map != nullptr && m_mode == Mode::Browsing) {
        const int index = m_moleList.indexOf(mole);
        if (index >= 0) {
            m_map->selectMarkerAtIndex(index);
            m_map->buttonMarker();
        } else {
            m_map->updateMarkers();
        }
    }
    changed();
}

// Null and repeated picks are ignored, so the delegate hears of each new selection once.
void MoleListController::chooseMole(Mole* mole) {
    if (mole == nullptr || mole == m_selectedMole) {
        return;
    }
    setSelectedMole(mole);
    if (m_delegate != nullptr) {
        m_delegate->didSelectMole(mole);
    }
}

// The row is an index into the filtered list that the table shows, not into the full list.
void MoleListController::selectRow(int row) {
    if (row < 0 || row >= m_filteredMoleList.size()) {
        return;
    }
    chooseMole(m_filteredMoleList.at(row));
}

// Selects the mole behind a pending case only when that mole is still in this patient's list;
// otherwise the tap does nothing.
void MoleListController::selectPendingCase(int row) {
    if (row < 0 || row >= m_diagnosisList.size()) {
        return;
    }
    const Checkup* checkup = m_diagnosisList.at(row)->checkup();
    Mole* mole = checkup != nullptr ? checkup->mole() : nullptr;
    if (mole != nullptr && m_moleList.contains(mole)) {
        chooseMole(mole);
    }
}

QList<MoleListRow> MoleListController::rows() const {
    QList<MoleListRow> rows;
    rows.reserve(m_filteredMoleList.size());
    for (Mole* mole : m_filteredMoleList) {
        MoleListRow row;
        row.mole = mole;
        row.number = numberOf(mole);
        row.text = rowText(row.number, mole->bodySite());
        const RowDetails& details = rowDetailsOf(*mole);
        row.thumbnailImage = details.thumbnailImage;
        row.diagnosisIcon = details.diagnosisIcon;
        row.selected = mole == m_selectedMole;
        rows.append(row);
    }
    return rows;
}

// Builds the thumbnail and icon on first request and reuses them until setMoleList clears the
// cache. Because this const method inserts into m_rowDetails, that member has to be mutable.
const MoleListController::RowDetails& MoleListController::rowDetailsOf(const Mole& mole) const {
    auto found = m_rowDetails.find(&mole);
    if (found == m_rowDetails.end()) {
        found = m_rowDetails.insert(&mole, {thumbnailImageOf(mole), diagnosisIconOf(mole)});
    }
    return *found;
}

QList<PendingCaseRow> MoleListController::pendingCases() const {
    QList<PendingCaseRow> rows;
    rows.reserve(m_diagnosisList.size());
    for (Diagnosis* diagnosis : m_diagnosisList) {
        PendingCaseRow row;
        row.diagnosis = diagnosis;
        row.mole = diagnosis->checkup() != nullptr ? diagnosis->checkup()->mole() : nullptr;
        row.text = pendingCaseText(row.mole != nullptr ? row.mole->bodySite() : QString(),
                                   diagnosis->date());
        // Uses the same cache as rows(), so a pending case shows the same thumbnail as its mole's
        // list row.
        row.thumbnailImage = row.mole != nullptr ? rowDetailsOf(*row.mole).thumbnailImage : nullptr;
        row.ofSelectedMole = row.mole != nullptr && row.mole == m_selectedMole;
        // A white reply mark when the case's mole is selected, a red one otherwise.
        row.icon = row.ofSelectedMole ? QStringLiteral("reply_white_icon")
                                      : QStringLiteral("reply_red_icon");
        rows.append(row);
    }
    return rows;
}

// Collects pending diagnoses that have a valid date and were written for the current doctor,
// skipping deleted checkups and diagnoses, then orders them newest first. stable_sort keeps the
// store order among diagnoses with equal dates.
void MoleListController::rebuildPendingCases() {
    m_diagnosisList.clear();
    for (const Mole* mole : m_moleList) {
        for (const Checkup* checkup : mole->checkups()) {
            if (checkup->objectDeleted()) {
                continue;
            }
            for (Diagnosis* diagnosis : checkup->diagnoses()) {
                if (!diagnosis->objectDeleted() && diagnosis->date().isValid() &&
                    diagnosis->isDiagnosisPending() &&
                    diagnosis->doctorSsid() == m_currentDoctorSsid) {
                    m_diagnosisList.append(diagnosis);
                }
            }
        }
    }
    std::stable_sort(m_diagnosisList.begin(), m_diagnosisList.end(),
                     [](const Diagnosis* a, const Diagnosis* b) { return a->date() > b->date(); });
}

// The labels are translated. applyFilter looks up the region text here by filter index, so this
// order is the filter's index order.
QStringList MoleListController::bodySiteButtonOrder() {
    return {MoleListController::tr("Head"), MoleListController::tr("Chest"),
            MoleListController::tr("Arm"),  MoleListController::tr("Stomach"),
            MoleListController::tr("Hand"), MoleListController::tr("Thigh"),
            MoleListController::tr("Foot"), MoleListController::tr("All")};
}

// A substring match on folded text, so the site "Left Thigh" matches the region "Thigh". The
// regions are the translated labels, so matching follows the current language.
bool MoleListController::siteMatches(const QString& bodySite, const QString& region) {
    return foldedForSearch(bodySite).contains(foldedForSearch(region));
}

// Indices outside 0..kRegionCount-1 are ignored. The map flies to the region even when no mole
// matches it.
void MoleListController::applyFilter(int index) {
    if (index < 0 || index >= kRegionCount) {
        return;
    }
    m_filterIndex = index;
    if (index == kAllRegions) {
        m_filteredMoleList = m_moleList;
    } else {
        const QString region = bodySiteButtonOrder().at(index);
        m_filteredMoleList.clear();
        for (Mole* mole : m_moleList) {
            if (siteMatches(mole->bodySite(), region)) {
                m_filteredMoleList.append(mole);
            }
        }
    }
    if (m_map != nullptr) {
        m_map->flyToRegion(index);
    }
    changed();
}

// A two-step button. From Browsing the first press enters Adding with an enlarged whole-body map.
// A later press creates the mole, but only once the map has reported a marker; until then the
// press is ignored.
void MoleListController::pressAddMole() {
    if (m_mode == Mode::Browsing) {
        m_mode = Mode::Adding;
        m_addedMarker.reset();
        m_mapEnlarged = true;
        if (m_map != nullptr) {
            m_map->setEnlarged(true);
            m_map->buttonAddMoleZoom();
            m_map->setTaskMode(kTaskAdd);
        }
        if (m_delegate != nullptr) {
            m_delegate->moleListDidChangeMapSize(true);
        }
        changed();
        return;
    }
    if (m_mode != Mode::Adding || !m_addedMarker) {
        return;
    }
    // The mole is created with empty strings here and gets its position and body site in
    // finishPlacement.
    Mole* mole = Mole::moleWithBodySite(QString(), QString(), m_patient, m_context);
    finishPlacement(mole);
}

// The same two-step pattern for the selected mole. The second press, titled "Done", saves the new
// placement if a marker was dropped and otherwise only restores the map.
void MoleListController::pressRelocate() {
    if (m_mode == Mode::Browsing) {
        if (m_selectedMole == nullptr) {
            return;
        }
        m_mode = Mode::Relocating;
        m_addedMarker.reset();
        m_mapEnlarged = true;
        // The whole body, as for adding, so the marker can go to any part of it.
        if (m_map != nullptr) {
            m_map->setEnlarged(true);
            m_map->buttonAddMoleZoom();
            m_map->setTaskMode(kTaskRelocate);
        }
        if (m_delegate != nullptr) {
            m_delegate->moleListDidChangeMapSize(true);
        }
        changed();
        return;
    }
    if (m_mode != Mode::Relocating) {
        return;
    }
    if (m_addedMarker && m_selectedMole != nullptr) {
        // Flags the moved mole as due for sync and resets its offline flag, as confirmDelete does
        // for a deleted mole.
        m_selectedMole->setSynced(SyncEntity::Due);
        m_selectedMole->setOfflineSynced(0);
        finishPlacement(m_selectedMole);
        return;
    }
    LOG_INFO("Your marker is nil");
    returnMapToNormal();
    changed();
}

// The context is saved before the refetch so the list includes the new or moved mole.
// returnMapToNormal runs before setMoleList and setSelectedMole so that both see Browsing mode and
// update the map's markers and selection. A failed save is only logged.
void MoleListController::finishPlacement(Mole* mole) {
    mole->updateWithMarker(placementOf(*m_addedMarker));
    // An empty hook or a false result leaves the mole's body site unchanged.
    if (!m_hooks.updateBodySite || !m_hooks.updateBodySite(*mole)) {
        LOG_INFO("No body site found for the placed marker; the mole keeps its body site");
    }
    QString error;
    if (!m_context.save(&error)) {
        LOG_ERROR("MyError saving the placed mole: {}", error.toStdString());
    }
    m_selectedMole = mole;
    m_moleList = CoreDataFetches::fetchMolesFromCoreData(m_context, m_patient);
    returnMapToNormal();
    setMoleList(m_moleList);
    setSelectedMole(mole);
    listChanged();
    if (m_hooks.postMole) {
        m_hooks.postMole();
    }
    m_addedMarker.reset();
    changed();
}

// The delegate hears of the shrink only if the map was enlarged, so a call that finds the map
// already normal sends no size change.
void MoleListController::returnMapToNormal() {
    const bool wasEnlarged = m_mapEnlarged;
    m_mode = Mode::Browsing;
    m_mapEnlarged = false;
    m_addedMarker.reset();
    if (m_map != nullptr) {
        m_map->setEnlarged(false);
        m_map->buttonTorso();
        m_map->setTaskMode(kTaskSelect);
        m_map->updateMarkers();
    }
    if (wasEnlarged && m_delegate != nullptr) {
        m_delegate->moleListDidChangeMapSize(false);
    }
}

// Back first leaves an enlarged map, which cancels an unfinished add. Only from the normal map
// does it release the map and ask the delegate to leave the list.
void MoleListController::pressBack() {
    if (m_mode == Mode::Relocating) {
        return; // "Back" is hidden while relocating; "Done" ends it
    }
    if (m_mapEnlarged) {
        returnMapToNormal();
        changed();
        return;
    }
    if (m_map != nullptr) {
        m_map->release();
    }
    if (m_delegate != nullptr) {
        m_delegate->moleListDidSelectBack();
    }
}

// Only reports whether the delete question may be asked; nothing changes until confirmDelete(true)
// is called.
bool MoleListController::pressDelete() {
    return m_mode == Mode::Browsing && m_selectedMole != nullptr;
}

// Flags the mole deleted and due for sync, saves, runs the sync hook and refetches the list. The
// selection is cleared before the refetch so setMoleList does not keep it.
void MoleListController::confirmDelete(bool yes) {
    if (!yes || m_selectedMole == nullptr || m_mode != Mode::Browsing) {
        return;
    }
    Mole* mole = m_selectedMole;
    mole->setObjectDeleted(true);
    mole->setSynced(SyncEntity::Due);
    mole->setOfflineSynced(0);
    QString error;
    if (!m_context.save(&error)) {
        LOG_ERROR("MyError saving the deleted mole: {}", error.toStdString());
    }
    if (m_hooks.syncEntities) {
        m_hooks.syncEntities();
    }
    m_selectedMole = nullptr;
    reloadFromStore();
    if (m_map != nullptr) {
        m_map->updateMarkers();
    }
    listChanged();
}

QString MoleListController::deleteQuestion() {
    return MoleListController::tr(
        "Are you sure you want to delete this mole? This will also delete all the images "
        "associated with the mole.");
}

// Fields not set here keep their MoleListButtons defaults. In Adding, "Confirm Mole" shows only
// once a marker has been placed. Relocate and Delete are enabled only with a selection, except in
// Relocating, where "Done" is always enabled.
MoleListButtons MoleListController::buttons() const {
    MoleListButtons b;
    b.mapEnlarged = m_mapEnlarged;
    b.relocateEnabled = m_selectedMole != nullptr;
    b.deleteEnabled = m_selectedMole != nullptr;
    switch (m_mode) {
    case Mode::Browsing:
        b.addTitle = MoleListController::tr("Add Mole");
        b.relocateTitle = MoleListController::tr("Relocate");
        b.backTitle = MoleListController::tr("Back");
        break;
    case Mode::Adding:
        b.addTitle = MoleListController::tr("Confirm Mole");
        b.addVisible = m_addedMarker.has_value();
        b.relocateTitle = MoleListController::tr("Relocate");
        b.relocateVisible = false;
        b.deleteVisible = false;
        b.backTitle = MoleListController::tr("Cancel");
        b.backArrow = false;
        break;
    case Mode::Relocating:
        b.addTitle = MoleListController::tr("Add Mole");
        b.addVisible = false;
        b.relocateTitle = MoleListController::tr("Done");
        b.relocateEnabled = true;
        b.deleteVisible = false;
        b.backTitle = MoleListController::tr("Back");
        b.backVisible = false;
        break;
    }
    return b;
}

// For example, number 3 and "Left Arm" give "Mole 3 - Left Arm" in English.
QString MoleListController::rowText(int number, const QString& bodySite) {
    return MoleListController::tr("Mole") + QLatin1Char(' ') + QString::number(number) +
           QStringLiteral(" - ") + bodySite;
}

// Prefers the first dermoscopic image, then the first clinical one, and returns null when there is
// neither.
Image* MoleListController::thumbnailImageOf(const Mole& mole) {
    const QList<Image*> dermoscopic = mole.imagesWithType(Image::Dermoscopic);
    if (!dermoscopic.isEmpty()) {
        return dermoscopic.first();
    }
    const QList<Image*> clinical = mole.imagesWithType(Image::Clinical);
    return clinical.isEmpty() ? nullptr : clinical.first();
}

// The icon of the last diagnosis on the last checkup that has a micro image; empty when either is
// missing.
QString MoleListController::diagnosisIconOf(const Mole& mole) {
    const Checkup* checkup = mole.lastCheckupWithMicroImage();
    const Diagnosis* diagnosis = checkup != nullptr ? checkup->lastDiagnosis() : nullptr;
    return diagnosis != nullptr ? DiagnosisTypeVocabulary::iconName(*diagnosis) : QString();
}

QString MoleListController::pendingCaseText(const QString& bodySite, const QDateTime& date) {
    return MoleListController::tr("%1 - %2, %3")
        .arg(bodySite, ServerDates::friendlyStringDateFromDate(date),
             ServerDates::friendlyStringTimeFromDate(date));
}

// Gender 1 picks model 0; any other gender, or no patient, picks model 1.
int MoleListController::getBodyMapModelType() {
    return m_patient != nullptr && m_patient->gender() == 1 ? 0 : 1;
}

glm::vec4 MoleListController::markerColorSelected() {
    return {1.0f, 0.0f, 0.0f, 0.5f};
}

glm::vec4 MoleListController::markerColorUnselected() {
    // An alpha of 0.3 keeps unselected markers fainter than the selected one, which has 0.5.
    return {0.0f, 93.0f / 255.0f, 88.0f / 255.0f, 0.3f};
}

int MoleListController::numberOfMarkers() {
    return int(m_moleList.size());
}

// An index out of range returns a default marker. The third 2D component carries facing: 1 when
// facing is 0, and -1 otherwise.
BMMarker MoleListController::markerForIndex(int index) {
    BMMarker marker;
    if (index < 0 || index >= m_moleList.size()) {
        return marker;
    }
    const Mole* mole = m_moleList.at(index);
    marker.position = {float(mole->x3d()), float(mole->y3d()), float(mole->z3d())};
    marker.normal = {float(mole->xn()), float(mole->yn()), float(mole->zn())};
    marker.position2D = {float(mole->locationX()), float(mole->locationY()),
                         mole->facing() == 0 ? 1.0f : -1.0f};
    marker.radius = 1.0f;
    marker.state = mole == m_selectedMole ? BMMarker::kSelected : BMMarker::kUnselected;
    return marker;
}

// Marker taps are ignored while a marker is being added or relocated.
void MoleListController::didSelectMarkerAtIndex(int index) {
    if (m_mode != Mode::Browsing || index < 0 || index >= m_moleList.size()) {
        return;
    }
    chooseMole(m_moleList.at(index));
}

// A marker is kept only while adding or relocating. The latest one replaces any earlier marker and
// is the one that finishPlacement applies.
void MoleListController::didAddNewMarker(const BMMarker& marker) {
    if (m_mode == Mode::Browsing) {
        return;
    }
    m_addedMarker = marker;
    changed();
}

// A replacement without a marker is ignored, so the marker placed earlier stays.
void MoleListController::didReplaceMarkerAtIndex(int, const std::optional<BMMarker>& marker) {
    if (m_mode == Mode::Browsing || !marker) {
        return;
    }
    m_addedMarker = marker;
    changed();
}

// The delegate always receives the full, unfiltered list.
void MoleListController::listChanged() {
    if (m_delegate != nullptr) {
        m_delegate->moleListDidModify(m_moleList);
    }
    changed();
}

void MoleListController::changed() {
    if (onChanged) {
        onChanged();
    }
}

} // namespace cutivo
