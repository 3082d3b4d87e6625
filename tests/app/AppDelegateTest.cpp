/*
 * Drives the application delegate against a headless window that records navigation calls, giving
 * each test a fresh temporary store folder and a fixed at-rest key supplier. SetUp skips unless a
 * test keyring is in use, then wipes stored user and offline credentials before building the
 * delegate; TearDown wipes them again so no login carries into the next test. Tests seed
 * credentials and store records first, then call startUp, which starts the delegate and pumps the
 * event loop until the first screen is announced. The cases cover first-screen choice, navigation
 * driven by notifications, the doctor's total-body flag, and saving edits on quit.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../model/LogCapture.h"
#include "../support/TestKeyring.h"
#include "app/AppDelegateMac.h"
#include "app/HeadlessWindow.h"
#include "core/KeychainCredentials.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "model/entities/Doctor.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"
#include "security/SecretStore.h"

namespace cutivo {
namespace {

// A window that records navigation requests.
class RecordingWindow : public HeadlessWindow {
public:
    // Each handler only keeps its last argument, so a test reads these fields after posting to see
    // which navigation the delegate chose; null or empty means none arrived.
    Patient* patient = nullptr;
    Mole* mole = nullptr;
    QVariantMap compare;
    void handleNavigateToPatient(Patient* p) override { patient = p; }
    void handleNavigateToMole(Mole* m) override { mole = m; }
    void handleNavigateToImageCompare(const QVariantMap& r) override { compare = r; }
};

class AppDelegateTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    RecordingWindow window;
    // Borrows window by reference, so window must outlive it; being declared after window and dir,
    // it is destroyed before both.
    std::unique_ptr<AppDelegateMac> app;

    void SetUp() override {
        // Skipping here means credential storage and removal only run inside the test keyring.
        if (!test::insideTestKeyring()) {
            GTEST_SKIP() << test::kNeedsTestKeyring;
        }
        // Cleared before the delegate is built so a login left by an earlier test cannot decide
        // this test's first screen.
        clearCredentials();
        app = std::make_unique<AppDelegateMac>(
            window,
            AppDelegateMac::Options{dir.path(), [] { return std::optional<QString>("k"); }});
    }
    void TearDown() override { clearCredentials(); }
    static void clearCredentials() {
        for (const char* service :
             {KeychainCredentials::kUserService, KeychainCredentials::kOfflineService}) {
            // Lists every account name under the service and removes each one.
            for (const QString& account : SecretStore::accounts(service).names) {
                SecretStore::remove(service, account);
            }
        }
    }
    // Runs the whole start-up and waits for the first screen.
    FirstScreen startUp() {
        std::optional<FirstScreen> shown;
        QObject::connect(app.get(), &AppDelegateMac::firstScreenShown,
                         [&](FirstScreen screen) { shown = screen; });
        app->start();
        QElapsedTimer timer;
        timer.start();
        // Pumps events in slices of up to 50 ms until the screen arrives or 10 seconds pass,
        // because the signal is delivered through the event loop and a plain wait would not see
        // it.
        while (!shown && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        EXPECT_TRUE(shown.has_value());
        // On timeout the EXPECT above records the failure and Login is returned, so the caller's
        // comparison gets a defined value instead of value() throwing.
        return shown.value_or(FirstScreen::Login);
    }
    Doctor* addDoctor(const char* email) {
        // Inserted into the delegate's context but not saved; callers save when the record must
        // already be in the store at start.
        auto* doctor = app->managedObjectContext()->insert<Doctor>();
        doctor->setEmail(email);
        return doctor;
    }
};

// With no stored login the login screen is shown, but the window stays at the main size; only
// logoutUser shrinks it to the login size.
TEST_F(AppDelegateTest, NoCredentialsShowsLoginAtTheMainSize) {
    EXPECT_EQ(startUp(), FirstScreen::Login);
    EXPECT_EQ(window.screen(), FirstScreen::Login);
    EXPECT_EQ(window.size(), ApplicationWindow::kMainSize);
    // The store file is created in the given folder even when no one is logged in.
    EXPECT_TRUE(QFile::exists(dir.filePath("nevalo.sqlite")));
    app->logoutUser();
    EXPECT_EQ(window.size(), ApplicationWindow::kLoginSize);
}

// A stored login whose doctor exists but has no patients leads to the download screen.
TEST_F(AppDelegateTest, CredentialsWithoutPatientsShowTheDownload) {
    KeychainCredentials::storeLogin("dr@x.org", "pw");
    addDoctor("dr@x.org");
    app->managedObjectContext()->save();
    EXPECT_EQ(startUp(), FirstScreen::Download);
}

TEST_F(AppDelegateTest, CredentialsAndAReferredPatientShowTheMainScreen) {
    KeychainCredentials::storeLogin("dr@x.org", "pw");
    Doctor* doctor = addDoctor("dr@x.org");
    auto* patient = Patient::patientWithEmail("p@x.org", "", *app->managedObjectContext());
    patient->addOrUpdatePermissionWithUserOwner(doctor, Permission::Shared, doctor);
    app->managedObjectContext()->save();
    // A shared patient of the logged-in doctor is enough for the main screen, and the delegate
    // picks the seeded doctor as current.
    EXPECT_EQ(startUp(), FirstScreen::Main);
    EXPECT_EQ(app->currentDoctor(), doctor);
    // Once the only patient is marked deleted it no longer counts, so decideFirstScreen falls back
    // to download.
    patient->setObjectDeleted(true);
    EXPECT_EQ(app->decideFirstScreen(), FirstScreen::Download);
}

// Each payload is routed by its class: a Patient found by ssid, a Mole found by uuid when its ssid
// is -1, an unknown ssid reported through the sync-no-patient notification, and an image-compare
// payload chosen by kind rather than by class.
TEST_F(AppDelegateTest, NavigationRequestsFollowTheirClass) {
    KeychainCredentials::storeLogin("dr@x.org", "pw");
    Doctor* doctor = addDoctor("dr@x.org");
    auto* patient = Patient::patientWithEmail("p@x.org", "", *app->managedObjectContext());
    patient->setSsid(41);
    patient->addOrUpdatePermissionWithUserOwner(doctor, Permission::Own, doctor);
    auto* mole = Mole::moleWithBodySite("Back", "m", patient, *app->managedObjectContext());
    mole->setUuid("MOLE-UUID");
    app->managedObjectContext()->save();
    ASSERT_EQ(startUp(), FirstScreen::Main);

    int shownStatus = 0;
    QVariantMap missing;
    QObject owner;
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(notification::kShowDeviceConnectionStatus, &owner,
                       [&](const Notification&) { ++shownStatus; });
    center.addObserver(notification::kSyncNoPatient, &owner,
                       [&](const Notification& n) { missing = n.userInfo; });

    center.post(notification::kHandleNotification, {{"class", "Patient"}, {"object_ssid", 41}});
    EXPECT_EQ(window.patient, patient);
    // Opening a patient also posts the device connection status exactly once.
    EXPECT_EQ(shownStatus, 1);
    center.post(notification::kHandleNotification,
                {{"class", "Mole"}, {"object_ssid", -1}, {"object_uuid", "MOLE-UUID"}});
    EXPECT_EQ(window.mole, mole);
    center.post(notification::kHandleNotification, {{"class", "Patient"}, {"object_ssid", 999}});
    EXPECT_EQ(missing.value("object_ssid").toInt(), 999);
    center.post(notification::kHandleNotification, {{"kind", "imageCompareNavigation"}, {"a", 1}});
    EXPECT_EQ(window.compare.value("a").toInt(), 1);

    // A class with no navigation and a payload with no class are each logged once and move the
    // window nowhere.
    test::LogCapture capture;
    center.post(notification::kHandleNotification, {{"class", "Checkup"}, {"object_ssid", 1}});
    center.post(notification::kHandleNotification, {{"object_ssid", 1}});
    EXPECT_EQ(capture.count("Cannot navigation to this object: Checkup"), 1);
    EXPECT_EQ(capture.count("This object type navigation was NIL so we ignore"), 1);
}

// The doctor's total-body flag is kept as true or false: a missing one becomes false, and one
// that already is true or false is not written again (a start would otherwise dirty the record
// and write the store every time).
TEST_F(AppDelegateTest, StartUpNormalisesTheTotalBodyFlagAndRewritesNoSetOne) {
    // stored is the raw value placed in the record, expected is the boolean read back after start,
    // and written tells whether start should update the Doctor record.
    struct Case {
        QVariant stored;
        bool expected;
        bool written;
    };
    for (const Case& c : {Case{QVariant(), false, true}, Case{QVariant(true), true, false},
                          Case{QVariant(false), false, false}}) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        // The previous delegate is destroyed first, so only one delegate uses the window at a
        // time; each case gets its own folder.
        app.reset();
        QTemporaryDir folder;
        {
            // This delegate lives only inside the block, so its store is saved and closed before
            // the delegate under test opens the same folder.
            AppDelegateMac setup(
                window,
                AppDelegateMac::Options{folder.path(), [] { return std::optional<QString>("k"); }});
            ASSERT_TRUE(setup.managedObjectContext() != nullptr);
            Doctor* doctor = setup.managedObjectContext()->insert<Doctor>();
            doctor->setEmail("dr@x.org");
            // Writes the case's raw value; an invalid QVariant is used for the missing-flag case.
            doctor->setPrimitiveValue("totalBodyAvailable", c.stored);
            setup.managedObjectContext()->save();
        }
        // The login is stored after seeding so that the delegate under test finds this doctor at
        // start.
        KeychainCredentials::storeLogin("dr@x.org", "pw");
        app = std::make_unique<AppDelegateMac>(
            window,
            AppDelegateMac::Options{folder.path(), [] { return std::optional<QString>("k"); }});
        // Set when any objectsDidChange update lists a Doctor; it is connected before startUp so a
        // write made during start is seen.
        bool doctorWritten = false;
        QObject::connect(app->managedObjectContext(), &ManagedObjectContext::objectsDidChange,
                         [&](const ObjectsChange& change) {
                             for (const ManagedObject* object : change.updated) {
                                 doctorWritten |= object->entityName() == "Doctor";
                             }
                         });
        startUp();
        ASSERT_TRUE(app->currentDoctor() != nullptr);
        const QVariant now = app->currentDoctor()->value("totalBodyAvailable");
        // The type is checked as well as the value, because an invalid QVariant would also read
        // back as false.
        EXPECT_EQ(now.typeId(), QMetaType::Bool);
        EXPECT_EQ(now.toBool(), c.expected);
        EXPECT_EQ(doctorWritten, c.written);
        // Destroyed inside the loop so the delegate stops using this case's folder before that
        // folder is removed at the end of the iteration.
        app.reset();
    }
}

// An unsaved doctor edit is pending at quit; applicationShouldTerminate must allow the quit and
// leave the context with no changes.
TEST_F(AppDelegateTest, QuittingSavesPendingEdits) {
    startUp();
    auto* doctor = addDoctor("dr@x.org");
    doctor->setFirstName("Kept");
    EXPECT_TRUE(app->applicationShouldTerminate());
    EXPECT_FALSE(app->managedObjectContext()->hasChanges());
}

} // namespace
} // namespace cutivo
