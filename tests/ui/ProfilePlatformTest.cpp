// Patients added and deleted in the profile editor, against the reference platform.
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../sync/PlatformFixture.h"
#include "GuiTestSupport.h"
#include "app/AppDelegateMac.h"
#include "app/AppSettings.h"
#include "app/AppWiring.h"
#include "app/HeadlessWindow.h"
#include "model/CoreDataFetches.h"
#include "model/entities/Permission.h"
#include "sync/UploadPass.h"
#include "ui/AddPatientVC.h"
#include "ui/ScreenNavigator.h"

namespace cutivo {
namespace {

using test::Outcome;

// Records what the editor asks of the main window.
class RecordingNavigator : public ScreenNavigator {
public:
    // Screens handed to the navigator are deleted at once, because no window shows them and the
    // navigator is the only owner they get.
    void pushViewControllerInMain(QWidget* screen, bool) override { delete screen; }
    void popCurrentVCAnimated(bool) override { ++pops; }
    void popToRootVC(bool) override { ++popsToRoot; }
    // addInEditor waits for this pointer to turn non-null as its sign that saving finished and the
    // editor moved on to the new patient.
    void openMolebox(Patient* patient) override { molebox = patient; }
    void openBodyPartSelection(Patient*) override {}
    void openBodyPartCompare(Patient*, const BodySite&) override {}
    int pops = 0;
    int popsToRoot = 0;
    Patient* molebox = nullptr;
};

// The application object with its real wiring, signed in to the demo practice.
class ProfilePlatformTest : public test::PlatformTest {
protected:
    // The application's data folder; it is removed when the fixture is destroyed, so each test
    // starts from an empty store.
    QTemporaryDir dir;
    HeadlessWindow window;
    std::unique_ptr<AppDelegateMac> app;
    std::unique_ptr<AppWiring> wiring;
    RecordingNavigator navigator;
    // Unique names, so that searches find only this test's patient.
    const QString lastName = QStringLiteral("Hopper%1").arg(QDateTime::currentMSecsSinceEpoch());
    // Captured when the fixture is built, before SetUp overwrites the variable, so TearDown can
    // put back whatever the environment held.
    const QByteArray previousBaseUrl = qgetenv(AppSettings::kBaseUrlEnv);

    // The base SetUp may skip the test or fail fatally; returning early then leaves the
    // environment and the members untouched, and TearDown still copes because resetting empty
    // pointers does nothing.
    void SetUp() override {
        test::PlatformTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The base URL is set before the application object is built and launched.
        qputenv(AppSettings::kBaseUrlEnv, baseUrl.toUtf8());
        app = std::make_unique<AppDelegateMac>(
            window,
            AppDelegateMac::Options{dir.path(), [] { return std::optional<QString>("k"); }});
        wiring = std::make_unique<AppWiring>(*app);
        app->launchSetup();
        Outcome signedIn;
        // Signs in with the base fixture's credentials and blocks until the platform answers; a
        // failed wait or a rejected sign-in stops the test before any doctor-dependent step.
        ServerRequest::authenticateUsingEmail(email, password, false, signedIn.completion());
        ASSERT_TRUE(signedIn.wait());
        ASSERT_TRUE(signedIn.success);
        ASSERT_NE(app->currentDoctor(false), nullptr);
    }

    // Destroys in reverse order of creation, since the wiring was built from the application, then
    // restores the previous base URL.
    void TearDown() override {
        wiring.reset();
        app.reset();
        qputenv(AppSettings::kBaseUrlEnv, previousBaseUrl);
        test::PlatformTest::TearDown();
    }

    // The first wait keeps a new pass from starting while an earlier one is still in flight; the
    // second makes the pass's results visible to the checks that follow. A failing ASSERT here
    // returns only from this helper, not from the test.
    void runPass() {
        ASSERT_TRUE(test::waitUntil([] { return UploadPass::shared().inFlight() == 0; }));
        UploadPass::shared().syncEntities();
        ASSERT_TRUE(test::waitUntil([] { return UploadPass::shared().inFlight() == 0; }));
    }

    // The platform ids of the doctor's patients the platform finds by the test's last name.
    QList<qint64> platformSearch() {
        // EXPECT rather than ASSERT because the helper returns a value; on a failed search the
        // list comes back empty and the caller's comparison reports it.
        Outcome found;
        ServerRequest::searchForPatientWithKeyword(lastName, false, false, found.completion());
        EXPECT_TRUE(found.wait());
        EXPECT_TRUE(found.success);
        QList<qint64> ids;
        for (const QVariant& record : found.content.toList()) {
            const QVariantMap fields = record.toMap();
            EXPECT_EQ(fields.value("first_name").toString(), "Grace");
            ids << fields.value("ssid").toLongLong();
        }
        return ids;
    }

    // Adds a patient through the editor with real typing and returns it.
    Patient* addInEditor() {
        // The editor lives on this stack frame and is gone when the helper returns; the returned
        // patient is the store's object that was handed to the navigator.
        AddPatientVC editor(*app, navigator, AddPatientVC::Mode::NewPatient);
        editor.resize(1200, 900);
        editor.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&editor));
        testing::click(editor.firstNameField());
        QTest::keyClicks(editor.firstNameField(), "Grace");
        // Tab, not a click, reaches the last-name field, so the editor's focus chain is exercised
        // too.
        QTest::keyClick(editor.firstNameField(), Qt::Key_Tab);
        QTest::keyClicks(editor.lastNameField(), lastName);
        testing::click(editor.emailField());
        QTest::keyClicks(editor.emailField(), lastName.toLower() + "@example.org");
        // A successful save is expected to pop the editor exactly once and open the new patient's
        // molebox.
        testing::click(editor.saveButton());
        EXPECT_TRUE(testing::waitFor([&] { return navigator.molebox != nullptr; }));
        EXPECT_EQ(navigator.pops, 1);
        return navigator.molebox;
    }
};

// One pass must give the patient a platform id, leave it synced, and make a search by the unique
// last name return exactly that id.
TEST_F(ProfilePlatformTest, APatientAddedInTheEditorReachesThePlatform) {
    Patient* patient = addInEditor();
    ASSERT_NE(patient, nullptr);
    runPass();
    EXPECT_GT(patient->ssid(), 0);
    EXPECT_EQ(patient->synced(), 1) << "the platform's answer leaves the patient synced";
    EXPECT_EQ(platformSearch(), QList<qint64>{patient->ssid()});
}

TEST_F(ProfilePlatformTest, APatientDeletedInTheEditorLeavesTheStoreListsAndThePlatform) {
    Patient* patient = addInEditor();
    ASSERT_NE(patient, nullptr);
    runPass();
    const qint64 ssid = patient->ssid();
    ASSERT_GT(ssid, 0);
    ASSERT_EQ(platformSearch(), QList<qint64>{ssid});

    // The edit mode works on the application's current patient, so it is set before the editor is
    // built.
    app->setCurrentPatient(patient);
    {
        AddPatientVC editor(*app, navigator, AddPatientVC::Mode::EditPatient);
        editor.resize(1200, 900);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        testing::click(editor.deleteButton());
    }
    EXPECT_EQ(navigator.popsToRoot, 1);
    // Checked before any pass: deleting removes the patient from the doctor's list locally at
    // once, while the platform still holds it until the next pass.
    ManagedObjectContext& context = *app->managedObjectContext();
    EXPECT_FALSE(CoreDataFetches::fetchPatientsFromCoreData(context, app->currentDoctor(false),
                                                            Permission::Any)
                     .contains(patient));
    runPass();
    EXPECT_TRUE(patient->isDeleted()) << "the platform confirmed the deletion";
    EXPECT_TRUE(platformSearch().isEmpty());
}

} // namespace
} // namespace cutivo
