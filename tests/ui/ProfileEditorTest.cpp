// The profile editor in the main window, driven with real input.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "GuiTestSupport.h"
#include "app/AppSettings.h"
#include "core/DataStorage.h"
#include "core/ServerDates.h"
#include "model/CoreDataFetches.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/AddPatientVC.h"
#include "ui/BusyIndicator.h"
#include "ui/ButtonToggleView.h"
#include "ui/MainVC.h"
#include "ui/NavigationStack.h"
#include "ui/PatientListController.h"
#include "ui/PatientListVC.h"
#include "ui/MoleboxVC.h"

namespace cutivo::testing {
namespace {

using Mode = AddPatientVC::Mode;

class ProfileEditorTest : public DesktopTest {
protected:
    // The doctor's one patient, added in SetUp.
    Patient* existing = nullptr;
    // A QPointer, so focused() gets null rather than a freed editor once the editor has been
    // deleted.
    QPointer<AddPatientVC> editor_;

    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Signs in offline and adds the doctor with one patient; clearing the reload flag means
        // any later true value comes from the editor.
        loginOffline();
        existing = addDoctorWithPatient("dr.hale@clinic.test", "Grace", "Hopper");
        DataStorage::shared().setReloadPatientList(false);
    }
    void TearDown() override { DesktopTest::TearDown(); }
    MainVC* main() { return window().mainScreen(); }
    NavigationStack* stack() { return main()->navigationStack(); }
    // The stack counts as settled when no animation is running.
    bool settled() { return !stack()->isAnimating(); }
    ManagedObjectContext& context() { return *desktop->app().managedObjectContext(); }
    Doctor* doctor() { return desktop->app().currentDoctor(false); }

    AddPatientVC* open(Mode mode) {
        auto* editor = new AddPatientVC(desktop->app(), *main(), mode);
        editor_ = editor;
        main()->pushViewControllerInMain(editor, false);
        // EXPECT is used because gtest's ASSERT cannot sit in a function that returns a value.
        EXPECT_TRUE(waitFor([&] { return settled() && editor->isVisible(); }));
        return editor;
    }
    // Waits for the molebox the editor opens after saving and returns its patient.
    Patient* moleboxAfterSave(int expectedDepth = 2) {
        MoleboxVC* molebox = nullptr;
        EXPECT_TRUE(waitFor([&] {
            molebox = qobject_cast<MoleboxVC*>(stack()->topScreen());
            return molebox != nullptr && settled();
        }));
        if (molebox == nullptr) {
            return nullptr;
        }
        // expectedDepth includes the molebox: 2 when it sits on the list, 3 when editing from an
        // already open molebox.
        EXPECT_EQ(stack()->depth(), expectedDepth)
            << "the editor was popped before the molebox opened";
        // The molebox's patient must also be the app's current patient.
        EXPECT_EQ(desktop->app().currentPatient(), molebox->patient());
        return molebox->patient();
    }
    // The editor asks for a reload of the patient list; the list answers it when it shows.
    bool listShowsOrWillShow(Patient* patient, bool shown) {
        auto* list = qobject_cast<PatientListVC*>(main()->patientList());
        // True while the reload is still pending, or once a shown list already contains the
        // patient, or lacks it when shown is false.
        return DataStorage::shared().reloadPatientList() ||
               (list != nullptr && list->controller().patientList().contains(patient) == shown);
    }
    // The window need not be active on the test display, so focus is asked of the editor.
    QWidget* focused() const { return editor_ != nullptr ? editor_->focusWidget() : nullptr; }
    static void typeInto(QLineEdit* field, const QString& text) {
        // The click gives the field focus before typing.
        click(field);
        QTest::keyClicks(field, text);
    }
};

TEST_F(ProfileEditorTest, AnEmptyNewPatientFormAddsAnEmptyPatientAndOpensItsMolebox) {
    // Held in a QPointer so the test can see the editor destroyed after saving.
    QPointer<AddPatientVC> editor = open(Mode::NewPatient);
    EXPECT_EQ(editor->titleLabel()->text(), "Add New Patient");
    EXPECT_EQ(editor->saveButton()->text(), "Add Patient");
    EXPECT_FALSE(editor->deleteButton()->isVisible());
    EXPECT_TRUE(editor->formTypeBox()->isVisible());
    EXPECT_EQ(editor->formTypeBox()->currentText(), "Create a Patient Account");
    // The plain account type marks the first name as required and the health ID as not; the
    // other-ethnicity field starts disabled and every choice unselected.
    EXPECT_TRUE(editor->firstNameLabel()->text().contains("*"));
    EXPECT_FALSE(editor->healthIdLabel()->text().contains("*"));
    EXPECT_TRUE(editor->invitationToggle()->isVisible());
    EXPECT_FALSE(editor->ethnicityOtherField()->isEnabled());
    EXPECT_EQ(editor->genderToggle()->selectedIndex(), -1);
    EXPECT_EQ(editor->ethnicityBox()->currentText(), "-");
    EXPECT_EQ(editor->skinTypeBox()->currentText(), "-");
    saveScreenshot(&window(), "20-profile-new");

    // While the save runs, the save button is hidden and a running busy indicator takes its place.
    click(editor->saveButton());
    EXPECT_FALSE(editor->saveButton()->isVisible());
    EXPECT_TRUE(editor->busyIndicator()->isVisible());
    EXPECT_TRUE(editor->busyIndicator()->isAnimating());
    Patient* patient = moleboxAfterSave();
    ASSERT_NE(patient, nullptr);
    EXPECT_NE(patient, existing);
    // Even an empty form adds a new patient owned by the doctor with every choice at -1, saves the
    // context and deletes the editor.
    EXPECT_TRUE(editor.isNull()) << "the editor is gone";
    EXPECT_TRUE(patient->firstName().isEmpty());
    EXPECT_TRUE(patient->lastName().isEmpty());
    EXPECT_TRUE(patient->email().isEmpty());
    EXPECT_EQ(patient->gender(), -1);
    EXPECT_FALSE(patient->birthDate().isValid());
    EXPECT_EQ(patient->ethnicity(), -1);
    EXPECT_EQ(patient->skinType(), -1);
    EXPECT_EQ(patient->cancerHistory(), -1);
    EXPECT_EQ(patient->familyCancerHistory(), -1);
    EXPECT_EQ(patient->nonMelanomaCancerHistory(), -1);
    EXPECT_TRUE(CoreDataFetches::fetchPatientsFromCoreData(context(), doctor(), Permission::Own)
                    .contains(patient));
    EXPECT_FALSE(context().hasChanges());
    EXPECT_TRUE(listShowsOrWillShow(patient, true));
}

TEST_F(ProfileEditorTest, TypedProfileFollowsTheTabOrderAndTheOtherEthnicityRule) {
    AddPatientVC* editor = open(Mode::NewPatient);
    // End picks the last form type, with Health ID, which moves the required mark to the health
    // ID.
    QTest::keyClick(editor->formTypeBox(), Qt::Key_End);
    EXPECT_TRUE(editor->healthIdLabel()->text().contains("*"));
    EXPECT_FALSE(editor->firstNameLabel()->text().contains("*"));

    typeInto(editor->firstNameField(), "Ada");
    // The tab order after the first name: each Tab must land on the next field listed before its
    // text is typed.
    const std::pair<QLineEdit*, const char*> chain[] = {{editor->lastNameField(), "Lovelace"},
                                                        {editor->healthIdField(), "HN-1815"},
                                                        {editor->emailField(), "ada@example.org"},
                                                        {editor->phoneField(), "020 7946 0000"},
                                                        {editor->yearField(), "1980"},
                                                        {editor->monthField(), "04"},
                                                        {editor->dayField(), "07"}};
    for (const auto& [field, text] : chain) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        ASSERT_EQ(focused(), field) << text;
        QTest::keyClicks(field, text);
    }
    // Tab from the day wraps to the first name, passing the disabled other-ethnicity field;
    // Backtab goes back to the day.
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), editor->firstNameField())
        << "the disabled other-ethnicity text is skipped";
    QTest::keyClick(focused(), Qt::Key_Backtab);
    EXPECT_EQ(focused(), editor->dayField());
    QTest::keyClick(editor->dayField(), Qt::Key_Return);
    EXPECT_EQ(focused(), editor->dayField()) << "Return keeps the focus";

    // The right button selects index 0 and the left index 1, as the stored values below show:
    // gender 0, cancer history 1, family history 0, while the untouched non-melanoma toggle stays
    // -1.
    click(editor->genderToggle()->rightButton());
    click(editor->cancerHistoryToggle()->leftButton());
    click(editor->familyCancerHistoryToggle()->rightButton());
    click(editor->invitationToggle()->leftButton());
    EXPECT_EQ(editor->genderToggle()->selectedIndex(), 0);

    // Choosing Other enables its text, and Tab from that text goes back to the first name.
    QTest::keyClick(editor->ethnicityBox(), Qt::Key_End);
    ASSERT_EQ(editor->ethnicityBox()->currentText(), "Other");
    ASSERT_TRUE(editor->ethnicityOtherField()->isEnabled());
    typeInto(editor->ethnicityOtherField(), "Basque");
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), editor->firstNameField()) << "the other-ethnicity text leads back";
    // Home selects "-", which disables and empties the Other text; choosing Other again leaves it
    // empty, so it is typed once more.
    QTest::keyClick(editor->ethnicityBox(), Qt::Key_Home);
    EXPECT_FALSE(editor->ethnicityOtherField()->isEnabled());
    EXPECT_TRUE(editor->ethnicityOtherField()->text().isEmpty());
    QTest::keyClick(editor->ethnicityBox(), Qt::Key_End);
    EXPECT_TRUE(editor->ethnicityOtherField()->text().isEmpty());
    typeInto(editor->ethnicityOtherField(), "Basque");
    // Two Down presses from "-" reach combo index 2, stored as skin type 1.
    QTest::keyClick(editor->skinTypeBox(), Qt::Key_Down);
    QTest::keyClick(editor->skinTypeBox(), Qt::Key_Down);
    saveScreenshot(&window(), "21-profile-new-filled");

    click(editor->saveButton());
    Patient* patient = moleboxAfterSave();
    ASSERT_NE(patient, nullptr);
    EXPECT_EQ(patient->firstName(), "Ada");
    EXPECT_EQ(patient->lastName(), "Lovelace");
    EXPECT_EQ(patient->healthNo(), "HN-1815");
    EXPECT_EQ(patient->email(), "ada@example.org");
    EXPECT_EQ(patient->workPhone(), "020 7946 0000");
    // The birth date is compared in local time.
    EXPECT_EQ(patient->birthDate().toLocalTime().date(), QDate(1980, 4, 7));
    EXPECT_EQ(patient->gender(), 0);
    // Other, combo index 9, is stored as ethnicity 8.
    EXPECT_EQ(patient->ethnicity(), 8);
    EXPECT_EQ(patient->ethnicityOther(), "Basque");
    EXPECT_EQ(patient->skinType(), 1);
    EXPECT_EQ(patient->cancerHistory(), 1);
    EXPECT_EQ(patient->familyCancerHistory(), 0);
    EXPECT_EQ(patient->nonMelanomaCancerHistory(), -1);
    EXPECT_TRUE(patient->sendInviteEmail);
}

TEST_F(ProfileEditorTest, UpdateFromTheMoleboxWithAnEmptyDayClearsTheBirthDate) {
    // The patient gets a birth date and an Other ethnicity before its molebox is opened at depth
    // 2.
    existing->setBirthDate(ServerDates::dateFromBirthDateString("1975-11-02"));
    existing->setGender(1);
    existing->setEthnicity(8);
    existing->setEthnicityOther("Basque");
    existing->setSkinType(2);
    ASSERT_TRUE(context().save());
    main()->openMolebox(existing);
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 2 && settled(); }));
    // A QPointer, so the test can tell that the first molebox survives the edit.
    QPointer<QWidget> firstMolebox = stack()->topScreen();

    AddPatientVC* editor = open(Mode::EditPatient);
    EXPECT_EQ(editor->titleLabel()->text(), "Edit Profile");
    EXPECT_EQ(editor->saveButton()->text(), "Update Patient");
    EXPECT_TRUE(editor->deleteButton()->isVisible());
    EXPECT_FALSE(editor->formTypeBox()->isVisible());
    EXPECT_FALSE(editor->invitationToggle()->isVisible());
    EXPECT_EQ(editor->firstNameField()->text(), "Grace");
    EXPECT_EQ(editor->yearField()->text(), "1975");
    EXPECT_EQ(editor->monthField()->text(), "11");
    EXPECT_EQ(editor->dayField()->text(), "02");
    EXPECT_EQ(editor->genderToggle()->selectedIndex(), 1);
    // Stored values show one higher in the combos: ethnicity 8 at index 9 and skin type 2 at index
    // 3; Other keeps its text enabled.
    EXPECT_EQ(editor->ethnicityBox()->currentIndex(), 9);
    EXPECT_TRUE(editor->ethnicityOtherField()->isEnabled());
    EXPECT_EQ(editor->ethnicityOtherField()->text(), "Basque");
    EXPECT_EQ(editor->skinTypeBox()->currentIndex(), 3);
    saveScreenshot(&window(), "22-profile-edit");

    click(editor->dayField());
    // Ctrl+A then Backspace empties the day field.
    QTest::keyClick(editor->dayField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor->dayField(), Qt::Key_Backspace);
    ASSERT_TRUE(editor->dayField()->text().isEmpty());
    click(editor->saveButton());
    // Editing from a molebox opens a new molebox on top at depth 3 and keeps the first one below.
    EXPECT_EQ(moleboxAfterSave(3), existing) << "a new molebox opens on top of the first";
    EXPECT_NE(stack()->topScreen(), firstMolebox.data());
    EXPECT_FALSE(firstMolebox.isNull());
    // Only the birth date changes; the other fields keep their stored values.
    EXPECT_FALSE(existing->birthDate().isValid());
    EXPECT_EQ(existing->firstName(), "Grace");
    EXPECT_EQ(existing->gender(), 1);
    EXPECT_EQ(existing->ethnicityOther(), "Basque");
    EXPECT_EQ(existing->skinType(), 2);
    EXPECT_EQ(
        CoreDataFetches::fetchPatientsFromCoreData(context(), doctor(), Permission::Any).size(), 1);
}

TEST_F(ProfileEditorTest, DeleteMarksThePatientAndReturnsToThePatientList) {
    // Both sync flags are set to 1 so their reset can be seen.
    existing->setPrimitiveValue("synced", 1);
    existing->setPrimitiveValue("offlineSynced", 1);
    ASSERT_TRUE(context().save());
    desktop->app().setCurrentPatient(existing);
    AddPatientVC* editor = open(Mode::EditPatient);
    // Delete pops back to the list at depth 1, marks the patient deleted with both sync flags
    // zeroed, saves, and clears the current patient.
    click(editor->deleteButton());
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 1 && settled(); }));
    EXPECT_TRUE(existing->objectDeleted());
    EXPECT_EQ(existing->synced(), 0);
    EXPECT_EQ(existing->offlineSynced(), 0);
    EXPECT_FALSE(context().hasChanges());
    EXPECT_TRUE(listShowsOrWillShow(existing, false));
    EXPECT_TRUE(
        CoreDataFetches::fetchPatientsFromCoreData(context(), doctor(), Permission::Any).isEmpty());
    EXPECT_EQ(desktop->app().currentPatient(), nullptr);
}

TEST_F(ProfileEditorTest, CancelPopsWithoutWriting) {
    desktop->app().setCurrentPatient(existing);
    AddPatientVC* editor = open(Mode::EditPatient);
    // The typed text is never written: cancel pops back and leaves the reload flag false.
    typeInto(editor->firstNameField(), " Brewster");
    click(editor->cancelButton());
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 1 && settled(); }));
    EXPECT_EQ(existing->firstName(), "Grace");
    EXPECT_FALSE(DataStorage::shared().reloadPatientList());
}

TEST_F(ProfileEditorTest, DoctorProfileShowsOnlyTheReadOnlyNamesAndEmail) {
    // The names are set on the doctor without a save; the editor shows them read-only.
    doctor()->setFirstName("Helen");
    doctor()->setLastName("Hale");
    AddPatientVC* editor = open(Mode::DoctorProfile);
    EXPECT_EQ(editor->titleLabel()->text(), "Profile");
    // The label holds markup, so the check looks for ">Email<" rather than the plain word.
    EXPECT_TRUE(editor->emailLabel()->text().contains(">Email<"));
    EXPECT_EQ(editor->emailField()->text(), "dr.hale@clinic.test");
    EXPECT_EQ(editor->firstNameField()->text(), "Helen");
    EXPECT_EQ(editor->lastNameField()->text(), "Hale");
    for (QLineEdit* field :
         {editor->emailField(), editor->firstNameField(), editor->lastNameField()}) {
        EXPECT_TRUE(field->isVisible());
        EXPECT_TRUE(field->isReadOnly());
    }
    // Every other control is hidden in this mode, save and delete included, which leaves cancel as
    // the only way out.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             editor->formTypeBox(), editor->healthIdField(), editor->phoneField(),
             editor->yearField(), editor->genderToggle(), editor->ethnicityBox(),
             editor->skinTypeBox(), editor->cancerHistoryToggle(), editor->invitationToggle(),
             editor->saveButton(), editor->deleteButton()}) {
        EXPECT_FALSE(hidden->isVisible()) << hidden->metaObject()->className();
    }
    EXPECT_TRUE(editor->cancelButton()->isVisible());
    saveScreenshot(&window(), "23-profile-doctor");
}

} // namespace
} // namespace cutivo::testing
