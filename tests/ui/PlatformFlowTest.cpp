// The window against the reference platform and a simulated phone: real HTTP on loopback,
// the real download controller and the real link server announced through avahi.
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "../support/DemoPlatform.h"
#include "../support/TestKeyring.h"
#include "GuiTestSupport.h"
#include "SuiteDemoPlatform.h"
#include "app/AppDelegateMac.h"
#include "core/KeychainCredentials.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "link/ServerSocketUtil.h"
#include "model/CoreDataFetches.h"
#include "model/CoreDataUtil.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"
#include "model/store/ManagedObjectContext.h"
#include "sync/PlatformClient.h"
#include "ui/ConnectiPhoneVC.h"
#include "ui/DownloadVC.h"
#include "ui/LinkStatusBadge.h"
#include "ui/LoginVC.h"
#include "ui/MainVC.h"
#include "ui/MissingPatientBar.h"
#include "ui/NavigationStack.h"

namespace cutivo::testing {
namespace {

class PlatformFlowTest : public DesktopTest {
protected:
    // Shared by every test in the suite; set when the suite starts and cleared when it stops.
    static inline test::DemoPlatform* platform = nullptr;

    static void SetUpTestSuite() {
        SuiteDemoPlatform::start();
        platform = SuiteDemoPlatform::platform();
    }
    static void TearDownTestSuite() {
        SuiteDemoPlatform::stop();
        platform = nullptr;
    }

    void SetUp() override {
        DesktopTest::SetUp();
        // DesktopTest::SetUp may skip the test, and returning then keeps a skipped test from
        // checking the platform.
        if (IsSkipped()) {
            return;
        }
        // Each test must begin with the platform running and no account signed in.
        SuiteDemoPlatform::expectRunningAndSignedOut();
    }

    MainVC* main() { return window().mainScreen(); }
};

TEST_F(PlatformFlowTest, DemoLoginDownloadsTheRecordsThenLogoutAndOfflineLogin) {
    startUp();
    ASSERT_NE(window().loginScreen(), nullptr);
    typeLogin(platform->email, platform->password);
    ASSERT_TRUE(waitFor([&] { return window().downloadScreen() != nullptr; }, 20000));

    DownloadVC* download = window().downloadScreen();
    QList<int> progress;
    // Every progress value is recorded so the final value and the order can be checked.
    QObject::connect(download->progressBar(), &QProgressBar::valueChanged,
                     [&](int value) { progress << value; });
    // Waits for two progress steps or, on a quick download, the main screen; the screenshot is
    // taken only while the download screen is still up.
    ASSERT_TRUE(waitFor([&] { return progress.size() >= 2 || window().mainScreen(); }, 30000));
    if (window().downloadScreen() != nullptr) {
        EXPECT_TRUE(download->stopButton()->isVisible()) << "the patient list has arrived";
        saveScreenshot(&window(), "30-download-progress");
    }
    ASSERT_TRUE(waitFor([&] { return main() != nullptr; }, 180000));
    // Five demo patients: one step per patient in each of the last three phases.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 15);
    // Progress must never go back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // The main screen sets the window to 1420 by 900; logout below brings it back to 1320 wide.
    EXPECT_EQ(window().size(), QSize(1420, 900));

    Doctor* doctor = desktop->app().currentDoctor(false);
    ASSERT_NE(doctor, nullptr);
    EXPECT_EQ(doctor->email(), platform->email);
    // Four of the downloaded patients are owned by this doctor.
    EXPECT_EQ(CoreDataFetches::fetchPatientsFromCoreData(*desktop->app().managedObjectContext(),
                                                         doctor, Permission::Own)
                  .size(),
              4);
    saveScreenshot(&window(), "31-main-after-download");

    // A patient the phone asks for and the store lacks is fetched by its platform id.
    ManagedObjectContext& context = *desktop->app().managedObjectContext();
    Patient* gone =
        CoreDataFetches::fetchPatientsFromCoreData(context, doctor, Permission::Own).first();
    // The ssid and title are read before the deletion.
    const qint64 ssid = gone->ssid();
    const QString name = gone->title();
    context.deleteObject(gone);
    ASSERT_TRUE(context.save());
    // Posting kSyncNoPatient with the patient's class and ssid starts the fetch; the view button
    // shows once the patient has been added back.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(notification::kSyncNoPatient),
                                             {{"class", "Patient"}, {"object_ssid", ssid}});
    MissingPatientBar* bar = main()->messageBar();
    ASSERT_TRUE(waitFor([&] { return bar->viewPatientButton()->isVisible(); }, 20000))
        << bar->text().toStdString();
    EXPECT_EQ(bar->text(),
              QStringLiteral("The patient (%1) was downloaded and added successfully.").arg(name));
    // The fetched patient is held as the floater patient, and the view button makes it the current
    // patient.
    ASSERT_NE(main()->floaterPatient(), nullptr);
    EXPECT_EQ(main()->floaterPatient()->ssid(), ssid);
    click(bar->viewPatientButton());
    ASSERT_NE(desktop->app().currentPatient(), nullptr) << "the patient is opened";
    EXPECT_EQ(desktop->app().currentPatient()->ssid(), ssid);

    // Logout returns to the login screen.
    click(main()->menuButton("Logout"));
    ASSERT_TRUE(waitFor([&] { return window().loginScreen() != nullptr; }, 20000));
    EXPECT_EQ(window().size(), QSize(1320, 900));

    // The platform is out of reach now: the stored account signs in offline.
    PlatformClient::shared().setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9/")));
    typeLogin(platform->email, platform->password);
    ASSERT_TRUE(waitFor([&] { return main() != nullptr; }, 20000));
    EXPECT_EQ(window().size(), QSize(1420, 900));
    // The offline login gives back the same Doctor object.
    EXPECT_EQ(desktop->app().currentDoctor(false), doctor);
}

TEST_F(PlatformFlowTest, PhoneSimulatorPairsThroughTheAnnouncedCode) {
    // Pairing needs avahi to announce the desktop, so the test is skipped without it.
    if (qEnvironmentVariableIsEmpty("CUTIVO_TEST_AVAHI")) {
        GTEST_SKIP() << "no avahi-daemon (run under scripts/with-test-services.sh as root)";
    }
    // The account is stored as signed out and its doctor given ssid 4242, the same value the phone
    // simulator gets below.
    storeLoggedOutAccount("dr.hale@clinic.test", "Derm 2024!");
    Patient* patient = addDoctorWithPatient("dr.hale@clinic.test", "Ada", "Lovelace");
    ASSERT_NE(patient, nullptr);
    User* doctor = CoreDataUtil::userWithLoginName(*desktop->app().managedObjectContext(),
                                                   "dr.hale@clinic.test");
    ASSERT_NE(doctor, nullptr);
    doctor->setSsid(4242);
    desktop->app().managedObjectContext()->save();
    // The platform is out of reach, so the login that follows is offline.
    PlatformClient::shared().setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9/")));
    startUp();
    typeLogin("dr.hale@clinic.test", "Derm 2024!");
    ASSERT_TRUE(waitFor([&] { return main() != nullptr; }, 20000));

    // The badge opens the pairing screen; the wait ends when that screen is on top and reports the
    // published state.
    click(main()->linkStatusBadge());
    ConnectiPhoneVC* pairing = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            pairing = qobject_cast<ConnectiPhoneVC*>(main()->navigationStack()->topScreen());
            return pairing != nullptr && pairing->status() == "Published, waiting for connection";
        },
        20000))
        << (pairing ? pairing->status().toStdString() : "no pairing screen");
    saveScreenshot(&window(), "32-pairing-published");

    // The phone is asked for its name at once, so "Connected" may show only briefly.
    QStringList statuses;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(
        notification::kServerSocketChanged, &owner, [&](const Notification&) {
            // The status is read on a later pass of the event loop, not inside the notification;
            // owner is the context of both the observer and the timer.
            QTimer::singleShot(0, &owner, [&] { statuses << pairing->status(); });
        });
    // This run serves the simulator without the doctor's approval (the option headless runs
    // and tests use); the approval prompt has its own test.
    ServerSocketUtil::setAllowAllPhones(true);
    QProcess phone;
    // The simulator path is fixed at build time; it gets the current pairing code plus the doctor
    // ssid and login name set up above.
    phone.setProgram(QStringLiteral(NEVALO_PHONE_PATH));
    phone.setArguments({"--code", pairing->code(), "--doctor-ssid", "4242", "--user",
                        "dr.hale@clinic.test", "--timeout", "10000", "--linger", "60000"});
    phone.start();
    // Pairing is done when the check mark shows; the final status names the phone and the matching
    // user.
    ASSERT_TRUE(waitFor([&] { return pairing->isCheckMarkShown(); }, 20000))
        << pairing->status().toStdString();
    EXPECT_TRUE(statuses.contains("Connected")) << statuses.join(" | ").toStdString();
    EXPECT_EQ(pairing->status(), "Connected to\nnevalo-phone\n\nUsers Match:\ndr.hale@clinic.test");
    saveScreenshot(&window(), "33-pairing-identified");

    // A new code drops the phone and announces the desktop anew.
    const QString oldCode = pairing->code();
    // Refresh must give a new code and go back to the published state without the check mark.
    click(pairing->refreshButton());
    EXPECT_NE(pairing->code(), oldCode);
    ASSERT_TRUE(
        waitFor([&] { return pairing->status() == "Published, waiting for connection"; }, 20000))
        << pairing->status().toStdString();
    EXPECT_FALSE(pairing->isCheckMarkShown());
    phone.kill();
    phone.waitForFinished(3000);
    // Allow-all is turned off again so it does not carry into later tests.
    ServerSocketUtil::setAllowAllPhones(false);
}

} // namespace
} // namespace cutivo::testing
