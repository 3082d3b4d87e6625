// The patient list on the main screen, driven with real input events.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "../support/DemoPlatform.h"
#include "GuiTestSupport.h"
#include "PatientImagesFixture.h"
#include "core/DataStorage.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/AddPatientVC.h"
#include "ui/BodyPartSelectionVC.h"
#include "ui/BusyIndicator.h"
#include "ui/DownloadVC.h"
#include "ui/MainVC.h"
#include "ui/NavigationStack.h"
#include "ui/PatientImageExportSheet.h"
#include "ui/PatientListColumns.h"
#include "ui/PatientListDelegate.h"
#include "ui/PatientListModel.h"
#include "ui/PatientListTable.h"
#include "ui/PatientListVC.h"
#include "ui/MoleboxVC.h"

namespace cutivo::testing {
namespace {

using Col = PatientListColumns;

using test::DemoPlatform;

// These helpers reach the patient list through the main screen's navigation stack. Settled means
// no push or pop animation is running, and the tests wait for it before inspecting the top screen.
class PatientListScreenTest : public DesktopTest {
protected:
    MainVC* main() { return window().mainScreen(); }
    NavigationStack* stack() { return main()->navigationStack(); }
    PatientListVC* list() { return qobject_cast<PatientListVC*>(main()->patientList()); }
    PatientListModel* model() { return list()->model(); }
    PatientListTable* table() { return list()->table(); }
    bool settled() { return !stack()->isAnimating(); }

    // Showing initials is a shared stored setting, so it is switched off after each test to keep
    // it from leaking into the next.
    void TearDown() override {
        DataStorage::shared().setDisplayInitials(false);
        DesktopTest::TearDown();
    }

    // Adds a patient owned by the current doctor and saves at once. The list picks the patient up
    // on a reload or on the store's notification.
    Patient* addPatient(const QString& first, const QString& last, const QString& email,
                        const QString& healthNo) {
        ManagedObjectContext* context = desktop->app().managedObjectContext();
        Patient* patient = Patient::patientWithEmail(email, {}, *context);
        patient->setFirstName(first);
        patient->setLastName(last);
        patient->setHealthNo(healthNo);
        User* doctor = desktop->app().currentDoctor(false);
        patient->addOrUpdatePermissionWithUserOwner(doctor, Permission::Own, doctor);
        context->save();
        return patient;
    }
    // Clicks the centre of a cell in the viewport, failing when the cell has no valid rectangle.
    void clickCell(int row, int column) {
        const QRect cell = table()->visualRect(model()->index(row, column));
        ASSERT_TRUE(cell.isValid()) << row << "," << column;
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Collects the names of the patient rows, skipping the header at row 0.
    QStringList shownNames() {
        QStringList names;
        for (int row = 1; row < model()->rowCount(); ++row) {
            names << model()->index(row, Col::Name).data().toString();
        }
        return names;
    }
    // Clears the field and types key by key, so the search runs as it would for a user.
    void type(const QString& text) {
        list()->searchField()->clear();
        QTest::keyClicks(list()->searchField(), text);
    }
};

TEST_F(PatientListScreenTest, EmptyStoreShowsOnlyTheHeaderRow) {
    loginOffline();
    ASSERT_NE(list(), nullptr);
    // Rows are checked only after any refresh has ended.
    ASSERT_TRUE(waitFor([&] { return !list()->isRefreshing(); }));
    EXPECT_EQ(model()->rowCount(), 1);
    EXPECT_EQ(model()->index(0, Col::Name).data().toString(), "Name");
    EXPECT_EQ(list()->clinicalButton()->text(), "Clinical Patients");
    EXPECT_EQ(list()->referralButton()->text(), "Referral Patients");
    EXPECT_EQ(list()->searchField()->placeholderText(), "Search patient");
    // A click on the header row must neither select it nor open a patient screen.
    clickCell(0, Col::Name);
    EXPECT_TRUE(table()->selectionModel()->selectedIndexes().isEmpty()) << "row 0 is no patient";
    EXPECT_EQ(stack()->depth(), 1);
}

TEST_F(PatientListScreenTest, SearchFiltersLocallyAndTwoWordsMatchAcrossFields) {
    loginOffline();
    addDoctorWithPatient("dr.hale@clinic.test", "Ada", "Lovelace");
    addPatient("Adam", "Smith", "adam@mail.test", "HN-2");
    addPatient("Grace", "Hopper", "grace@mail.test", "ADA-77");
    // Posting the local list notification makes the list reload, so the three patients appear
    // behind the header.
    NotificationCenter::defaultCenter().post(notification::kLocalPatientList);
    ASSERT_EQ(model()->rowCount(), 4) << "the list reloads on the store's notification";

    QStringList searched;
    // The platform stub records each query and fails, so only local matches are shown.
    list()->controller().search().setPlatformSearch(
        [&](const QString& text, PatientSearch::Completion done) {
            searched << text;
            done(false, {});
        });
    // "2" matches only Adam's health number, and a single character does not reach the platform.
    type("2");
    EXPECT_EQ(shownNames(), QStringList{"Adam Smith"});
    EXPECT_TRUE(searched.isEmpty()) << "one character searches locally only";

    // With two words, each must match some field of the same patient. For "ADA hop", "ADA" hits
    // Grace's health number ADA-77 and "hop" her last name, which leaves out Ada Lovelace.
    type("ada love");
    EXPECT_EQ(shownNames(), QStringList{"Ada Lovelace"});
    type("ADA hop");
    EXPECT_EQ(shownNames(), QStringList{"Grace Hopper"}) << "health number and last name";
    EXPECT_EQ(searched.last(), "ADA hop");
    saveScreenshot(&window(), "16-patient-search");
    // With no match only the header remains, and the table's empty text repeats the query.
    type("zz nobody");
    EXPECT_EQ(model()->rowCount(), 1) << "only the header";
    EXPECT_TRUE(table()->emptyText().contains("zz nobody")) << "the empty table says why";
    saveScreenshot(&window(), "16-patient-search-empty");

    list()->searchField()->clear();
    EXPECT_EQ(model()->rowCount(), 4);
}

TEST_F(PatientListScreenTest, NameHeaderTogglesAndInitialsAndReferralSwitch) {
    loginOffline();
    addDoctorWithPatient("dr.hale@clinic.test", "Bea", "Lovelace");
    addPatient("Cleo", "Smith", "cleo@mail.test", "HN-2");
    addPatient("Ada", "Hopper", "ada@mail.test", "HN-3");
    list()->reloadFromStore();

    // The first click on the name header sorts ascending and a second click descending. The Status
    // header leaves the order as it is.
    clickCell(0, Col::Name);
    EXPECT_EQ(shownNames(), (QStringList{"Ada Hopper", "Bea Lovelace", "Cleo Smith"}));
    clickCell(0, Col::Name);
    EXPECT_EQ(shownNames(), (QStringList{"Cleo Smith", "Bea Lovelace", "Ada Hopper"}));
    clickCell(0, Col::Status);
    EXPECT_EQ(shownNames(), (QStringList{"Cleo Smith", "Bea Lovelace", "Ada Hopper"}));

    // The toggle writes the shared setting, and the rows switch to initials in the current order.
    click(list()->showInitialsToggle());
    EXPECT_TRUE(DataStorage::shared().displayInitials());
    EXPECT_EQ(shownNames(), (QStringList{"C S", "B L", "A H"}));
    click(list()->showInitialsToggle());
    EXPECT_FALSE(DataStorage::shared().displayInitials());

    // No patient here is shared, so the referral list has just the header. The selected list's
    // button is styled with white text.
    click(list()->referralButton());
    EXPECT_EQ(model()->rowCount(), 1);
    EXPECT_TRUE(list()->referralButton()->styleSheet().contains("color: white"));
    click(list()->clinicalButton());
    EXPECT_EQ(model()->rowCount(), 4);
}

TEST_F(PatientListScreenTest, RowAndRowButtonsOpenTheirScreens) {
    loginOffline();
    Patient* ada = addDoctorWithPatient("dr.hale@clinic.test", "Ada", "Lovelace");
    list()->reloadFromStore();

    // The delegate draws a button inside the cell, so the click goes to that button's rectangle
    // rather than the cell centre.
    const QRect fullBody = table()->visualRect(model()->index(1, Col::FullBody));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {},
                      PatientListDelegate::buttonRect(fullBody).center());
    // Full Body opens body part selection and makes the row's patient current.
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 2 && settled(); }));
    auto* bodyParts = qobject_cast<BodyPartSelectionVC*>(stack()->topScreen());
    ASSERT_NE(bodyParts, nullptr);
    EXPECT_EQ(bodyParts->patient(), ada);
    EXPECT_EQ(desktop->app().currentPatient(), ada);
    click(main()->menuButton("Patients"));
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 1 && settled(); }));

    // A click elsewhere in the row opens the molebox for the same patient.
    clickCell(1, Col::HealthID);
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 2 && settled(); }));
    auto* molebox = qobject_cast<MoleboxVC*>(stack()->topScreen());
    ASSERT_NE(molebox, nullptr);
    EXPECT_EQ(molebox->patient(), ada);
    EXPECT_EQ(desktop->app().currentPatient(), ada);
    click(main()->menuButton("Patients"));
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 1 && settled(); }));
    // After returning to the list, no row stays selected.
    EXPECT_TRUE(table()->selectionModel()->selectedRows().isEmpty());
}

// The list's own actions lead into the profile editor and the export of a row's images.
TEST_F(PatientListScreenTest, AddEditAndDownloadLeadToTheEditorAndTheExport) {
    QTemporaryDir exportFolder;
    // The folder chooser is replaced, so the export writes into a temporary folder without a
    // dialog.
    desktop->uiServices().chooseExportFolder = [&](QWidget*) { return exportFolder.path(); };
    loginOffline();
    Patient* ada = addDoctorWithPatient("dr.hale@clinic.test", "Ada", "Lovelace");
    const int images = test::addMolesWithImages(ada, *desktop->app().managedObjectContext());
    ASSERT_TRUE(desktop->app().managedObjectContext()->save());
    list()->reloadFromStore();

    // Ada is made current first to show that adding a patient clears the current patient.
    desktop->app().setCurrentPatient(ada);
    click(list()->addPatientButton());
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 2 && settled(); }));
    auto* editor = qobject_cast<AddPatientVC*>(stack()->topScreen());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->titleLabel()->text(), "Add New Patient");
    EXPECT_EQ(desktop->app().currentPatient(), nullptr);
    click(editor->cancelButton());
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 1 && settled(); }));

    // The Edit button in a row opens the same editor, filled with that patient.
    const QRect edit = table()->visualRect(model()->index(1, Col::Edit));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {},
                      PatientListDelegate::buttonRect(edit).center());
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 2 && settled(); }));
    editor = qobject_cast<AddPatientVC*>(stack()->topScreen());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->titleLabel()->text(), "Edit Profile");
    EXPECT_EQ(editor->firstNameField()->text(), "Ada");
    click(main()->menuButton("Patients"));
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 1 && settled(); }));

    // Download Images opens an export sheet on the main screen. The test waits until the export
    // finishes and checks that it wrote every image with data, two from the fixture.
    const QRect download = table()->visualRect(model()->index(1, Col::DownloadImages));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {},
                      PatientListDelegate::buttonRect(download).center());
    PatientImageExportSheet* sheet = nullptr;
    ASSERT_TRUE(waitFor([&] {
        sheet = main()->findChild<PatientImageExportSheet*>();
        return sheet != nullptr && sheet->isFinished();
    }));
    EXPECT_EQ(sheet->result().written, images);
    EXPECT_TRUE(QDir(exportFolder.filePath("Ada Lovelace/mole12")).exists());
    click(sheet->closeButton());
}

// The demo platform: the first showing of an empty list pulls the practice, a search result
// missing from the store is stored and opened, and Refresh pulls again.
TEST_F(PatientListScreenTest, DemoPracticeIsPulledSearchedAndRefreshed) {
    DemoPlatform platform;
    // The platform runs as a separate process started from the executable path given at build
    // time, and the test stops if it can't start.
    ASSERT_TRUE(platform.start(QStringLiteral(CUTIVO_PLATFORM_EXE), {}))
        << "the reference platform did not start";
    // The base URL points the app at this platform only while it starts and logs in; the previous
    // value is put back afterwards.
    const QByteArray previousUrl = qgetenv("CUTIVO_BASE_URL");
    qputenv("CUTIVO_BASE_URL", platform.baseUrl.toUtf8());
    startUp();
    typeLogin(platform.email, platform.password);
    qputenv("CUTIVO_BASE_URL", previousUrl);
    ASSERT_TRUE(waitFor([&] { return window().downloadScreen() != nullptr; }, 20000));
    ASSERT_TRUE(waitFor(
        [&] {
            Doctor* doctor = desktop->app().currentDoctor(false);
            return doctor != nullptr && doctor->ssid() > 0;
        },
        20000));
    // The download may be stopped once the patients have arrived.
    ASSERT_TRUE(waitFor(
        [&] { return main() != nullptr || window().downloadScreen()->stopButton()->isVisible(); },
        20000));
    // If the download screen is still up, Stop ends it so the main screen appears.
    if (main() == nullptr) {
        click(window().downloadScreen()->stopButton());
    }
    ASSERT_TRUE(waitFor([&] { return main() != nullptr; }));

    // Four own demo patients and one referred by a colleague.
    ASSERT_TRUE(waitFor([&] { return list()->controller().patientList().size() == 4; }, 30000));
    EXPECT_EQ(list()->controller().patientReferralList().size(), 1);
    // There are five rows: the header and the four clinical patients. The referral patient is in
    // the other list.
    EXPECT_EQ(model()->rowCount(), 5);
    saveScreenshot(&window(), "17-patient-list");

    Patient* sofia = nullptr;
    for (Patient* patient : list()->controller().patientList()) {
        sofia = patient->firstName() == "Sofia" ? patient : sofia;
    }
    ASSERT_NE(sofia, nullptr);
    const qint64 sofiaSsid = sofia->ssid();
    // Sofia is removed from the local store only, so she can come back as a platform search
    // result. The list reloads on the notification.
    desktop->app().managedObjectContext()->deleteObject(sofia);
    desktop->app().managedObjectContext()->save();
    NotificationCenter::defaultCenter().post(notification::kLocalPatientList);
    ASSERT_EQ(list()->controller().patientList().size(), 3);

    // "alva" matches no local patient, so the only row is Sofia's search result from the platform,
    // which can take a while to arrive.
    QTest::keyClicks(list()->searchField(), "alva");
    ASSERT_TRUE(waitFor([&] { return model()->rowCount() == 2; }, 20000));
    const QModelIndex result = model()->index(1, Col::Name);
    EXPECT_EQ(result.data().toString(), "Sofia Alvarez");
    EXPECT_TRUE(result.data(PatientListModel::SearchResultRole).toBool());
    saveScreenshot(&window(), "18-patient-search-platform-result");

    // Opening the result stores Sofia again with her former ssid and synced state. It also leaves
    // search mode with an empty field and brings the clinical list back to four.
    clickCell(1, Col::Name);
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 2 && settled(); }));
    auto* molebox = qobject_cast<MoleboxVC*>(stack()->topScreen());
    ASSERT_NE(molebox, nullptr);
    ASSERT_NE(molebox->patient(), nullptr);
    EXPECT_EQ(molebox->patient()->title(), "Sofia Alvarez");
    EXPECT_EQ(molebox->patient()->ssid(), sofiaSsid);
    EXPECT_EQ(molebox->patient()->synced(), SyncEntity::Synced);
    EXPECT_TRUE(list()->searchField()->text().isEmpty());
    EXPECT_FALSE(list()->controller().searchMode());
    click(main()->menuButton("Patients"));
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 1 && settled(); }));
    EXPECT_EQ(list()->controller().patientList().size(), 4);

    // During a refresh the indicator replaces the button; afterwards the button returns. The
    // pulled patients are matched to stored ones rather than added again.
    click(list()->refreshButton());
    EXPECT_TRUE(list()->refreshIndicator()->isVisible());
    EXPECT_FALSE(list()->refreshButton()->isVisible());
    ASSERT_TRUE(waitFor([&] { return !list()->isRefreshing(); }, 30000));
    EXPECT_TRUE(list()->refreshButton()->isVisible());
    EXPECT_FALSE(list()->refreshIndicator()->isVisible());
    EXPECT_EQ(list()->controller().patientList().size(), 4) << "nothing duplicated";
}

} // namespace
} // namespace cutivo::testing
