/*
 * Drives the mole list controller over the fixture's store, with a map and delegate that record
 * every call. The tests cover row order and numbering, thumbnails and diagnosis icons, the
 * doctor's pending cases, region filters, marker data, and the add, relocate, delete and back
 * flows. Each test builds moles, checkups, images and diagnoses, saves, and passes the stored
 * moles to setMoleList. It then checks rows, buttons, the tail of map.calls and what the delegate
 * was told. The controller keeps the list and selection, so several tests select, then check that
 * map and delegate followed in order.
 */
#include <gtest/gtest.h>

#include "../model/LogCapture.h"
#include "MoleListFixture.h"
#include "clinical/DiagnosisTypeVocabulary.h"
#include "core/ServerDates.h"

namespace cutivo::test {
namespace {

class MoleListControllerTest : public ::testing::Test, public MoleListFixture {
protected:
    // Built from the fixture's context, patient, doctor ssid and hooks before SetUp runs.
    MoleListController list{context(), patient, kDoctorSsid, hooks()};

    // Map and delegate are attached before each test body, so every call made during a test is
    // recorded.
    void SetUp() override {
        list.setMap(&map);
        list.setDelegate(&delegate);
    }

    // Row captions in display order, for comparing the whole list at once.
    QStringList rowTexts() const {
        QStringList texts;
        for (const MoleListRow& row : list.rows()) {
            texts << row.text;
        }
        return texts;
    }
};

TEST_F(MoleListControllerTest, RowsFollowTheStoreOrderAndNumberFromOne) {
    // The third argument sets the store order: added as 0.7, 0.2, 0.5 and 0.1, the moles come back
    // ascending.
    addMole("Right Thigh", "Leg", 0.7);
    addMole("Left Forearm", "Arm", 0.2);
    addMole("Chest", "Chest", 0.5);
    addMole("Right Arm", "Arm", 0.1);
    ASSERT_TRUE(context().save());
    list.setMoleList(storedMoles());

    EXPECT_EQ(rowTexts(), QStringList({"Mole 1 - Right Arm", "Mole 2 - Left Forearm",
                                       "Mole 3 - Chest", "Mole 4 - Right Thigh"}));
    // Rows number from 1 in store order, and numberOf(nullptr) gives 0.
    EXPECT_EQ(list.numberOf(list.moleList().at(2)), 3);
    EXPECT_EQ(list.numberOf(nullptr), 0);
}

TEST_F(MoleListControllerTest, ThumbnailIsTheNewestDermoscopicElseNewestClinicalElseNone) {
    // The thumbnail prefers dermoscopic pictures over clinical ones whatever their dates, takes
    // the newest date across checkups and skips deleted images; a mole with no images has none.
    Mole* both = addMole("Back", "Back", 0.1);
    Checkup* c1 = Checkup::checkupWithDate(day(1), both, context());
    Image* oldDermo = addImage(c1, Image::Dermoscopic, day(1));
    Checkup* c2 = Checkup::checkupWithDate(day(5), both, context());
    Image* newDermo = addImage(c2, Image::Dermoscopic, day(5));
    addImage(c2, Image::Clinical, day(9)); // newer, but clinical

    Mole* clinicalOnly = addMole("Back", "Back", 0.2);
    Checkup* c3 = Checkup::checkupWithDate(day(2), clinicalOnly, context());
    addImage(c3, Image::Clinical, day(2));
    Image* newClinical = addImage(c3, Image::Clinical, day(4));
    // Newer than both clinical images but deleted, so this mole still shows its newest clinical
    // image.
    Image* deletedDermo = addImage(c3, Image::Dermoscopic, day(6));
    deletedDermo->setObjectDeleted(true);

    Mole* bare = addMole("Back", "Back", 0.3);
    Checkup::checkupWithDate(day(3), bare, context());

    EXPECT_EQ(MoleListController::thumbnailImageOf(*both), newDermo);
    EXPECT_NE(MoleListController::thumbnailImageOf(*both), oldDermo);
    EXPECT_EQ(MoleListController::thumbnailImageOf(*clinicalOnly), newClinical);
    EXPECT_EQ(MoleListController::thumbnailImageOf(*bare), nullptr);
}

TEST_F(MoleListControllerTest, DiagnosisIconComesFromTheLastCheckupWithADatedImage) {
    Mole* mole = addMole("Back", "Back", 0.1);
    EXPECT_EQ(MoleListController::diagnosisIconOf(*mole), "") << "no checkups";

    Checkup* imaged = Checkup::checkupWithDate(day(1), mole, context());
    addImage(imaged, Image::Dermoscopic, day(1));
    EXPECT_EQ(MoleListController::diagnosisIconOf(*mole), "") << "no diagnosis";

    addDiagnosis(imaged, DiagnosisTypeVocabulary::NoConcernToday, day(2));
    // A later checkup without images does not take over.
    Checkup* empty = Checkup::checkupWithDate(day(8), mole, context());
    addDiagnosis(empty, DiagnosisTypeVocabulary::BiopsyExcision, day(8));
    // The icon is the one for the diagnosis type on the imaged checkup.
    EXPECT_EQ(MoleListController::diagnosisIconOf(*mole),
              DiagnosisTypeVocabulary::iconName(DiagnosisTypeVocabulary::NoConcernToday));
}

TEST_F(MoleListControllerTest, PendingCasesAreTheDoctorsDatedRequestsNewestFirst) {
    Mole* arm = addMole("Left Arm", "Arm", 0.1);
    Mole* back = addMole("Lower Back", "Back", 0.2);
    Checkup* armCheckup = Checkup::checkupWithDate(day(1), arm, context());
    Checkup* backCheckup = Checkup::checkupWithDate(day(1), back, context());
    Diagnosis* older = addDiagnosis(armCheckup, Diagnosis::Pending, day(3, 9));
    Diagnosis* newest = addDiagnosis(backCheckup, Diagnosis::Pending, day(7, 15));
    Diagnosis* middle = addDiagnosis(backCheckup, Diagnosis::Pending, day(5, 10));
    addDiagnosis(armCheckup, Diagnosis::Pending, day(9), kDoctorSsid + 1); // another doctor
    addDiagnosis(armCheckup, Diagnosis::Pending, QDateTime());             // no date
    addDiagnosis(armCheckup, DiagnosisTypeVocabulary::FollowUp, day(9));   // made, not pending
    addDiagnosis(backCheckup, Diagnosis::Pending, day(9))->setObjectDeleted(true);
    Checkup* deletedCheckup = Checkup::checkupWithDate(day(2), arm, context());
    deletedCheckup->setObjectDeleted(true);
    addDiagnosis(deletedCheckup, Diagnosis::Pending, day(9));
    ASSERT_TRUE(context().save());
    list.setMoleList(storedMoles());

    // Only the three dated, pending requests of this doctor on live checkups remain, newest first,
    // whatever the order they were added in.
    EXPECT_EQ(list.diagnosisList(), QList<Diagnosis*>({newest, middle, older}));
    const QList<PendingCaseRow> rows = list.pendingCases();
    ASSERT_EQ(rows.size(), 3);
    // A row reads site, then the friendly date and time of the request, points at its mole and
    // uses the red reply icon.
    EXPECT_EQ(rows[0].text, QStringLiteral("Lower Back - %1, %2")
                                .arg(ServerDates::friendlyStringDateFromDate(day(7, 15)),
                                     ServerDates::friendlyStringTimeFromDate(day(7, 15))));
    EXPECT_EQ(rows[0].mole, back);
    EXPECT_EQ(rows[0].icon, "reply_red_icon");
    EXPECT_FALSE(rows[0].ofSelectedMole);

    // Choosing a case selects its mole; that mole's cases turn red with white text.
    list.selectPendingCase(2);
    // Case 2 is the oldest, on the arm, so the arm mole is selected and the delegate hears of it
    // once.
    EXPECT_EQ(list.selectedMole(), arm);
    EXPECT_EQ(delegate.selected, QList<Mole*>({arm}));
    const QList<PendingCaseRow> after = list.pendingCases();
    EXPECT_FALSE(after[0].ofSelectedMole);
    EXPECT_TRUE(after[2].ofSelectedMole);
    EXPECT_EQ(after[2].icon, "reply_white_icon");
}

TEST_F(MoleListControllerTest, PatientWithoutMolesHasNoRowsNoCasesAndNoMarkers) {
    // With no moles, the map never gets updateMarkers, delete is disabled and pressing it returns
    // false.
    list.setMoleList(storedMoles());
    EXPECT_TRUE(list.rows().isEmpty());
    EXPECT_TRUE(list.pendingCases().isEmpty());
    EXPECT_EQ(list.numberOfMarkers(), 0);
    EXPECT_FALSE(map.calls.contains("updateMarkers"));
    EXPECT_FALSE(list.buttons().deleteEnabled);
    EXPECT_FALSE(list.pressDelete());
}

TEST(MoleListSiteMatch, ContainmentIgnoresCaseAndDiacritics) {
    struct Case {
        const char* site;
        const char* region;
        bool matches;
    };
    const Case cases[] = {
        {"Left Forearm", "Arm", true},
        {"upper ARM", "Arm", true},
        {"Main droite", "Hand", false},
        {"Left Hánd", "Hand", true},
        {"Tête", "tete", true},
        {"Right Thigh", "Thigh", true},
        {"Chest", "Head", false},
        {"", "Arm", false},
        {"Stomäch area", "Stomach", true},
        {"Foot", "Foot", true},
    };
    // A pair matches when the region, compared without case or accents, appears inside the site:
    // "Main droite" holds no "Hand", "Tête" matches "tete", and an empty site matches nothing.
    for (const Case& c : cases) {
        EXPECT_EQ(
            MoleListController::siteMatches(QString::fromUtf8(c.site), QString::fromUtf8(c.region)),
            c.matches)
            << c.site << " / " << c.region;
    }
}

TEST_F(MoleListControllerTest, RegionFilterKeepsUnfilteredNumbersAndFliesTheCamera) {
    addMole("Right Arm", "Arm", 0.1);
    addMole("Left Forearm", "Arm", 0.2);
    addMole("Chest", "Chest", 0.5);
    addMole("Left Hánd", "Hand", 0.6);
    ASSERT_TRUE(context().save());
    list.setMoleList(storedMoles());
    // Filters are indexes into this order: 2 is Arm, 4 Hand, 0 Head, 1 Chest and 7 All.
    ASSERT_EQ(MoleListController::bodySiteButtonOrder(),
              QStringList({"Head", "Chest", "Arm", "Stomach", "Hand", "Thigh", "Foot", "All"}));

    const QStringList all = rowTexts();
    // Arm keeps both arm moles as they were and moves the map to region 2.
    list.applyFilter(2);
    EXPECT_EQ(rowTexts(), QStringList({all[0], all[1]}));
    EXPECT_EQ(map.calls.last(), "region 2");

    // Hand matches "Left Hánd" despite the accent, and the single row keeps its unfiltered number
    // 4.
    list.applyFilter(4);
    ASSERT_EQ(list.rows().size(), 1);
    EXPECT_EQ(list.rows()[0].number, list.numberOf(list.rows()[0].mole));
    EXPECT_EQ(list.rows()[0].text.left(6), "Mole 4");

    // No mole is on the head, so the list is empty; All restores every row and still moves the
    // map.
    list.applyFilter(0);
    EXPECT_TRUE(list.rows().isEmpty());
    list.applyFilter(7);
    EXPECT_EQ(rowTexts(), all);
    EXPECT_EQ(map.calls.last(), "region 7");

    // Selecting a filtered row selects that mole and its marker by its unfiltered position.
    list.applyFilter(1);
    // Chest is row 0 after filtering but position 2 unfiltered, so the map selects marker 2.
    list.selectRow(0);
    EXPECT_EQ(list.selectedMole(), list.moleList().at(2));
    EXPECT_TRUE(map.calls.contains("select 2"));
    EXPECT_TRUE(list.rows()[0].selected);
}

TEST_F(MoleListControllerTest, ChoosingTheSelectedMoleAgainDoesNothing) {
    addMole("Chest", "Chest", 0.5);
    addMole("Back", "Back", 0.5);
    ASSERT_TRUE(context().save());
    list.setMoleList(storedMoles());
    // Repeating the current selection by row or by marker reaches neither delegate nor map.
    list.selectRow(1);
    map.calls.clear();
    list.selectRow(1);
    list.didSelectMarkerAtIndex(1);
    EXPECT_EQ(delegate.selected.size(), 1);
    EXPECT_TRUE(map.calls.isEmpty());

    // A marker index of -1 is a miss and keeps the current mole.
    list.didSelectMarkerAtIndex(-1);
    EXPECT_EQ(list.selectedMole(), list.moleList().at(1)) << "a miss keeps the selection";
    list.didSelectMarkerAtIndex(0);
    EXPECT_EQ(list.selectedMole(), list.moleList().at(0));
    EXPECT_EQ(delegate.selected.size(), 2);

    // The parent's own choice does not come back to it.
    list.setSelectedMole(list.moleList().at(1));
    EXPECT_EQ(delegate.selected.size(), 2);
    // The map still follows: it selects marker 1, then refreshes the button marker.
    EXPECT_EQ(map.calls.mid(map.calls.size() - 2), QStringList({"select 1", "buttonMarker"}));
}

TEST_F(MoleListControllerTest, MarkersCarryTheMoleFieldsSideAndSelection) {
    Mole* front = addMole("Chest", "Chest", 0.1);
    // Marker values in order: position x, y, z, normal x, y, z, then 2D x and y.
    front->updateWithMarker({0.1, 1.2, 0.3, 0.0, 0.6, 0.8, 210, 340});
    Mole* back = addMole("Back", "Chest", 0.2);
    back->updateWithMarker({-0.1, 1.1, -0.2, 0.0, 0.0, -1.0, 400, 300});
    ASSERT_TRUE(context().save());
    list.setMoleList(storedMoles());
    list.setSelectedMole(back);

    ASSERT_EQ(list.numberOfMarkers(), 2);
    const BMMarker a = list.markerForIndex(0);
    EXPECT_FLOAT_EQ(a.position.y, 1.2f);
    EXPECT_FLOAT_EQ(a.normal.z, 0.8f);
    EXPECT_FLOAT_EQ(a.position2D.x, 210.0f);
    EXPECT_FLOAT_EQ(a.position2D.y, 340.0f);
    // The 2D z gives the facing side: 1 here for a normal with positive z, -1 for the back-facing
    // normal below; the radius is 1.
    EXPECT_FLOAT_EQ(a.position2D.z, 1.0f);
    EXPECT_FLOAT_EQ(a.radius, 1.0f);
    EXPECT_EQ(a.state, BMMarker::kUnselected);
    const BMMarker b = list.markerForIndex(1);
    EXPECT_FLOAT_EQ(b.position2D.z, -1.0f);
    EXPECT_EQ(b.state, BMMarker::kSelected);
    EXPECT_EQ(list.markerForIndex(7).state, BMMarker::kUnselected)
        << "out of range: a blank marker";

    EXPECT_EQ(list.getBodyMapModelType(), 0) << "gender 1: male body";
    // Gender 0 switches the body model to 1.
    patient->setGender(0);
    EXPECT_EQ(list.getBodyMapModelType(), 1);
    EXPECT_EQ(list.getBodyMapDrawMode(), 1);
    EXPECT_EQ(list.markerColorSelected(), glm::vec4(1.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_EQ(list.markerColorUnselected(), glm::vec4(0.0f, 93.0f / 255, 88.0f / 255, 0.3f));
}

TEST_F(MoleListControllerTest, AddMoleShowsConfirmOnlyAfterAMarkerAndCancelLeavesTheList) {
    addMole("Chest", "Chest", 0.5);
    ASSERT_TRUE(context().save());
    list.setMoleList(storedMoles());

    // The first press enters add mode. The button reads Confirm Mole but stays hidden until a
    // marker exists, the other buttons hide, Back becomes Cancel, and the map enlarges in task
    // mode 0.
    list.pressAddMole();
    MoleListButtons b = list.buttons();
    EXPECT_EQ(b.addTitle, "Confirm Mole");
    EXPECT_FALSE(b.addVisible);
    EXPECT_FALSE(b.relocateVisible);
    EXPECT_FALSE(b.deleteVisible);
    EXPECT_EQ(b.backTitle, "Cancel");
    EXPECT_FALSE(b.backArrow);
    EXPECT_TRUE(b.mapEnlarged);
    EXPECT_EQ(map.calls.mid(map.calls.size() - 3),
              QStringList({"enlarge", "addMoleZoom", "taskMode 0"}));
    // The delegate is told once that the map grew.
    EXPECT_EQ(delegate.mapSizes, QList<bool>({true}));

    list.pressAddMole(); // a stray second press without a marker adds nothing
    EXPECT_EQ(storedMoles().size(), 1);

    list.pressBack(); // Cancel
    b = list.buttons();
    // Cancel restores the browsing buttons and returns the map to the torso, ending with a marker
    // update. It stores nothing, tells the delegate of no change and posts nothing.
    EXPECT_EQ(b.addTitle, "Add Mole");
    EXPECT_TRUE(b.addVisible && b.relocateVisible && b.deleteVisible && b.backArrow);
    EXPECT_EQ(b.backTitle, "Back");
    EXPECT_FALSE(map.enlarged);
    EXPECT_TRUE(map.calls.contains("torso"));
    EXPECT_EQ(map.calls.last(), "updateMarkers");
    EXPECT_EQ(storedMoles().size(), 1);
    EXPECT_EQ(list.moleList().size(), 1);
    EXPECT_TRUE(delegate.modified.isEmpty());
    EXPECT_EQ(delegate.backs, 0) << "Cancel does not leave the molebox";
    EXPECT_EQ(postMoleCalls, 0);
}

TEST_F(MoleListControllerTest, ConfirmedMoleStoresTheMarkerAndTheLocatedSite) {
    list.setMoleList(storedMoles());
    list.pressAddMole();
    BMMarker first;
    first.position = {0.2f, 1.0f, 0.1f};
    first.normal = {0.0f, 0.0f, 1.0f};
    first.position2D = {100.0f, 200.0f, 1.0f};
    // Placing a marker makes the confirm button appear.
    list.didAddNewMarker(first);
    EXPECT_TRUE(list.buttons().addVisible);
    BMMarker moved = first; // a second click moves the new marker
    moved.position = {0.25f, 0.9f, -0.12f};
    moved.normal = {0.0f, 0.6f, -0.8f};
    moved.position2D = {310.0f, 250.0f, -1.0f};
    // Index 0 is the new marker; replacing it moves the mole before confirming, so the stored
    // values are the moved ones.
    list.didReplaceMarkerAtIndex(0, moved);
    // The second press stores and selects the mole, marks it due, posts it once and gives the
    // delegate the new list. It then returns to browsing with no pending marker.
    list.pressAddMole();

    ASSERT_EQ(list.moleList().size(), 1);
    Mole* mole = list.moleList().first();
    EXPECT_EQ(list.selectedMole(), mole);
    EXPECT_DOUBLE_EQ(mole->x3d(), 0.25f);
    EXPECT_DOUBLE_EQ(mole->y3d(), 0.9f);
    // zn holds the normal's z, and a negative value gives facing 1.
    EXPECT_DOUBLE_EQ(mole->zn(), -0.8f);
    EXPECT_DOUBLE_EQ(mole->locationX(), 310.0);
    EXPECT_DOUBLE_EQ(mole->locationY(), 250.0);
    EXPECT_EQ(mole->facing(), 1) << "normal pointing back";
    // Site and main site come from the fixture's located site for the marker.
    EXPECT_EQ(mole->bodySite(), "Left Forearm");
    EXPECT_EQ(mole->bodySiteMain(), "Arm");
    EXPECT_EQ(mole->synced(), SyncEntity::Due);
    EXPECT_EQ(postMoleCalls, 1);
    ASSERT_EQ(delegate.modified.size(), 1);
    EXPECT_EQ(delegate.modified.first(), list.moleList());
    EXPECT_EQ(list.mode(), MoleListController::Mode::Browsing);
    EXPECT_FALSE(list.addedMarker().has_value());
    EXPECT_EQ(map.calls.mid(map.calls.size() - 2), QStringList({"select 0", "buttonMarker"}));

    // Saved: a fresh store session reads it back.
    const qint64 patientId = patient->objectId();
    // Reopening the store and fetching by object id shows the mole was saved, not only held in
    // memory.
    store.reopen();
    const QList<Mole*> stored = CoreDataFetches::fetchMolesFromCoreData(
        context(), static_cast<Patient*>(context().existingObject(patientId)));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first()->bodySite(), "Left Forearm");
}

TEST_F(MoleListControllerTest, MoleWhereNoSiteIsFoundKeepsAnEmptySite) {
    // With no located site, the mole is still stored, with an empty site.
    locatedSite.clear();
    list.setMoleList(storedMoles());
    list.pressAddMole();
    list.didAddNewMarker(BMMarker{});
    list.pressAddMole();
    ASSERT_EQ(storedMoles().size(), 1);
    EXPECT_EQ(storedMoles().first()->bodySite(), "");
}

TEST_F(MoleListControllerTest, RelocateWithoutAMoveLeavesTheMoleWhereItWas) {
    Mole* mole = addMole("Chest", "Chest", 0.5);
    mole->updateWithMarker({0.1, 1.2, 0.3, 0.0, 0.6, 0.8, 210, 340});
    mole->setSynced(SyncEntity::Synced);
    ASSERT_TRUE(context().save());
    list.setMoleList(storedMoles());
    list.setSelectedMole(mole);
    LogCapture log;

    // Relocate enlarges the map as for adding, but in task mode 2, and leaves only the Done
    // button.
    list.pressRelocate();
    MoleListButtons b = list.buttons();
    EXPECT_EQ(b.relocateTitle, "Done");
    EXPECT_FALSE(b.backVisible || b.addVisible || b.deleteVisible);
    EXPECT_EQ(map.calls.mid(map.calls.size() - 3),
              QStringList({"enlarge", "addMoleZoom", "taskMode 2"}))
        << "the whole body shows, as for adding";
    EXPECT_TRUE(map.enlarged);
    list.didReplaceMarkerAtIndex(0, std::nullopt); // a click beside the body
    // Done with no marker logs once and changes nothing: position, site and sync state stay,
    // nothing is unsaved or posted, and the map shrinks back.
    list.pressRelocate();

    EXPECT_EQ(log.count("Your marker is nil"), 1);
    EXPECT_DOUBLE_EQ(mole->x3d(), 0.1);
    EXPECT_DOUBLE_EQ(mole->locationY(), 340.0);
    EXPECT_EQ(mole->bodySite(), "Chest");
    EXPECT_EQ(mole->synced(), SyncEntity::Synced);
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(postMoleCalls, 0);
    EXPECT_TRUE(delegate.modified.isEmpty());
    EXPECT_EQ(list.buttons().relocateTitle, "Relocate");
    EXPECT_FALSE(map.enlarged);
}

TEST_F(MoleListControllerTest, RelocatedMoleTakesTheMovedMarkerAndIsSentAgain) {
    Mole* mole = addMole("Chest", "Chest", 0.5);
    mole->setSynced(SyncEntity::Synced);
    mole->setOfflineSynced(1);
    ASSERT_TRUE(context().save());
    list.setMoleList(storedMoles());
    list.setSelectedMole(mole);

    list.pressRelocate();
    BMMarker moved;
    moved.position = {0.3f, 0.8f, 0.1f};
    moved.normal = {0.0f, 0.0f, 1.0f};
    moved.position2D = {120.0f, 330.0f, 1.0f};
    // A real move overwrites the marker fields and site, marks the mole due and not offline
    // synced, and posts it once; list and selection stay.
    list.didReplaceMarkerAtIndex(0, moved);
    list.pressRelocate();

    EXPECT_DOUBLE_EQ(mole->y3d(), 0.8f);
    EXPECT_DOUBLE_EQ(mole->locationX(), 120.0);
    EXPECT_EQ(mole->bodySite(), "Left Forearm");
    EXPECT_EQ(mole->synced(), SyncEntity::Due);
    EXPECT_EQ(mole->offlineSynced(), 0);
    EXPECT_EQ(list.moleList().size(), 1);
    EXPECT_EQ(list.selectedMole(), mole);
    EXPECT_EQ(postMoleCalls, 1);
    EXPECT_EQ(delegate.modified.size(), 1);
}

TEST_F(MoleListControllerTest, DeleteNoChangesNothingYesRemovesAndFlagsForSync) {
    Mole* keep = addMole("Chest", "Chest", 0.1);
    Mole* gone = addMole("Back", "Chest", 0.2);
    gone->setSynced(SyncEntity::Synced);
    gone->setOfflineSynced(1);
    ASSERT_TRUE(context().save());
    list.setMoleList(storedMoles());
    list.selectRow(1);
    ASSERT_EQ(list.selectedMole(), gone);

    // With a mole selected, pressDelete returns true and waits for confirmDelete; No leaves the
    // mole, its sync state and the selection as they were.
    ASSERT_TRUE(list.pressDelete());
    list.confirmDelete(false);
    EXPECT_EQ(list.moleList().size(), 2);
    EXPECT_FALSE(gone->objectDeleted());
    EXPECT_EQ(gone->synced(), SyncEntity::Synced);
    EXPECT_EQ(syncCalls, 0);
    EXPECT_EQ(list.selectedMole(), gone);

    ASSERT_TRUE(list.pressDelete());
    // Yes removes the mole from the list and clears the selection. The mole is flagged deleted and
    // due for sync rather than erased, one sync is requested, the delegate gets the remaining
    // list, and the store is saved at once.
    list.confirmDelete(true);
    EXPECT_EQ(list.moleList(), QList<Mole*>({keep}));
    EXPECT_EQ(list.selectedMole(), nullptr);
    EXPECT_TRUE(gone->objectDeleted());
    EXPECT_EQ(gone->synced(), SyncEntity::Due);
    EXPECT_EQ(gone->offlineSynced(), 0);
    EXPECT_EQ(syncCalls, 1);
    ASSERT_EQ(delegate.modified.size(), 1);
    EXPECT_EQ(delegate.modified.first(), QList<Mole*>({keep}));
    EXPECT_FALSE(context().hasChanges()) << "saved at once";
}

TEST_F(MoleListControllerTest, BackAtNormalSizeReleasesTheMapAndLeaves) {
    list.setMoleList(storedMoles());
    // At normal map size, Back releases the map and tells the delegate to leave.
    list.pressBack();
    EXPECT_EQ(map.calls.last(), "release");
    EXPECT_EQ(delegate.backs, 1);
}

} // namespace
} // namespace cutivo::test
