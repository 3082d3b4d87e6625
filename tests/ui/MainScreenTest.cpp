// The main screen: menu, navigation stack, settings and licences, message bar and link badge.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "GuiTestSupport.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "model/entities/Patient.h"
#include "ui/AddPatientVC.h"
#include "ui/AllowedPhonesVC.h"
#include "ui/ConnectiPhoneVC.h"
#include "ui/LicenseVC.h"
#include "ui/LinkStatusBadge.h"
#include "ui/MainVC.h"
#include "ui/MissingPatientBar.h"
#include "ui/NavigationStack.h"
#include "ui/PatientListVC.h"
#include "ui/MoleboxVC.h"
#include "ui/SettingsVC.h"

namespace cutivo::testing {
namespace {

// Helpers over the logged-in main screen. top<T>() is null when the topmost screen is not a T, and
// settled() is false while a push or pop animation runs, so the waits combine both.
class MainScreenTest : public DesktopTest {
protected:
    MainVC* main() { return window().mainScreen(); }
    NavigationStack* stack() { return main()->navigationStack(); }
    template <typename T> T* top() { return qobject_cast<T*>(stack()->topScreen()); }
    bool settled() { return !stack()->isAnimating(); }
    // Tests check effects straight after a post, so they rely on observers having run by the time
    // post returns.
    static void post(const char* name, const QVariantMap& info = {}) {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(name), info);
    }
    void clickRow(SettingsVC* settings, int row) {
        QListWidget* table = settings->table();
        // Clicks the centre of the row's visual rectangle in the viewport, so the table handles it
        // like a real mouse click rather than a programmatic selection.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(table->item(row)).center());
    }
};

TEST_F(MainScreenTest, MenuShowsItsButtonsAndTheVersion) {
    loginOffline();
    for (const char* title : {"Patients", "Profile", "Settings", "Logout"}) {
        ASSERT_NE(main()->menuButton(title), nullptr) << title;
        // Each button is looked up by its title and must also display that title.
        EXPECT_EQ(main()->menuButton(title)->text(), title);
    }
    EXPECT_NE(main()->findChild<QLabel*>("versionLabel"), nullptr);
    ASSERT_NE(top<PatientListVC>(), nullptr) << "the patient list is the root";
    addDoctorWithPatient("dr.hale@clinic.test", "Ada", "Lovelace");
    click(main()->menuButton("Profile"));
    // Profile is pushed with animation, so the wait needs depth 2 and the animation finished.
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 2 && settled(); }));
    AddPatientVC* profile = top<AddPatientVC>();
    ASSERT_NE(profile, nullptr) << "Profile opens the doctor's profile";
    EXPECT_EQ(profile->titleLabel()->text(), "Profile");
    EXPECT_EQ(profile->emailField()->text(), "dr.hale@clinic.test");
    // A second click while the profile is on top must not push another copy.
    click(main()->menuButton("Profile"));
    EXPECT_EQ(stack()->depth(), 2) << "only one profile screen at a time";
}

TEST_F(MainScreenTest, SettingsAndLicencesOpenFromTheMenu) {
    QStringList revealed;
    // Replaces the file-manager call with a recorder, so clicking the database row can be checked
    // without opening anything.
    desktop->uiServices().revealInFileManager = [&](const QString& path) { revealed << path; };
    loginOffline();

    click(main()->menuButton("Settings"));
    auto* settings = top<SettingsVC>();
    ASSERT_NE(settings, nullptr);
    // Unlike the profile, settings appear at once, so no wait is needed after the click.
    EXPECT_FALSE(stack()->isAnimating()) << "settings are pushed without animation";
    QListWidget* table = settings->table();
    // Rows are checked partly by fixed index and partly by the SettingsVC row constants, so
    // reordering the rows affects both kinds of check.
    ASSERT_EQ(table->count(), 7);
    EXPECT_EQ(table->item(SettingsVC::LanguageRow)->text(), "Language: System language");
    EXPECT_EQ(table->item(3)->text(), "Allowed Phones");
    EXPECT_EQ(table->item(0)->text(), "Licenses");
    EXPECT_EQ(table->item(1)->text(), QStringLiteral("Version %1").arg(CUTIVO_VERSION));
    EXPECT_EQ(table->item(2)->text(), "Open Database Location");
    EXPECT_EQ(table->item(SettingsVC::ExportKeyRow)->text(), "Export the Store Key...");
    EXPECT_EQ(table->item(SettingsVC::ImportKeyRow)->text(), "Import a Store Key...");
    // Each row has the fixed height kRowHeight.
    EXPECT_EQ(table->visualItemRect(table->item(0)).height(), SettingsVC::kRowHeight);
    EXPECT_EQ(settings->backButton()->text(), "Back");
    saveScreenshot(&window(), "09-settings");

    // The version row is inert: it pushes no screen and does not stay selected.
    clickRow(settings, SettingsVC::VersionRow);
    EXPECT_EQ(top<SettingsVC>(), settings);
    EXPECT_TRUE(table->selectedItems().isEmpty());

    clickRow(settings, SettingsVC::DatabaseLocationRow);
    // The database row reveals the fixture's data directory, and the selection is cleared after
    // the click.
    EXPECT_EQ(revealed, QStringList{dir.path()});
    EXPECT_TRUE(table->selectedItems().isEmpty());

    clickRow(settings, SettingsVC::LicensesRow);
    EXPECT_TRUE(table->selectedItems().isEmpty());
    ASSERT_TRUE(waitFor([&] { return top<LicenseVC>() != nullptr && settled(); }));
    QPlainTextEdit* text = top<LicenseVC>()->textView();
    EXPECT_TRUE(text->isReadOnly());
    // Each listed name, including the LGPL heading, must appear somewhere in the read-only licence
    // text.
    for (const char* component : {"Qt 6", "OpenCV", "SQLite", "OpenSSL", "spdlog", "fmt", "GLM",
                                  "libplist", "Avahi", "libsecret", "cpp-httplib", "GoogleTest",
                                  "MakeHuman", "GNU LESSER GENERAL PUBLIC LICENSE"}) {
        EXPECT_TRUE(text->toPlainText().contains(component)) << component;
    }
    saveScreenshot(&window(), "10-licenses");

    // Back goes one level each time: from the licences to settings, then from settings to the root
    // list.
    click(top<LicenseVC>()->backButton());
    ASSERT_TRUE(waitFor([&] { return top<SettingsVC>() != nullptr && settled(); }));
    click(top<SettingsVC>()->backButton());
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 1 && settled(); }));
}

// A phone asks to use the link: the doctor sees its name (as plain text) and address and
// answers; allowed phones are listed in Settings and can be removed there.
TEST_F(MainScreenTest, PhoneApprovalIsAskedInTheWindowAndAllowedPhonesAreRemovable) {
    QList<QPair<quint64, bool>> answers;
    // Records each answer as a pair of connection id and allow flag.
    desktop->uiServices().answerPhoneApproval = [&](quint64 connection, bool allow) {
        answers.append({connection, allow});
    };
    QList<QPair<QString, QString>> phones{{"Exam room phone", "192.168.1.20"},
                                          {"Front desk", "192.168.1.21"}};
    // The lambdas share the phones list by reference. forgetAllowedPhone edits it, and the final
    // row count relies on the screen reading it again.
    desktop->uiServices().allowedPhones = [&] { return phones; };
    desktop->uiServices().forgetAllowedPhone = [&](const QString& name, const QString& address) {
        phones.removeAll(QPair<QString, QString>{name, address});
    };
    loginOffline();

    // Posts an approval request and waits for the prompt to exist and be visible. It returns null
    // on timeout, which each caller asserts against.
    const auto ask = [&](quint64 connection, const QString& name) {
        post(notification::kPhoneApprovalRequested,
             {{"connection", connection}, {"name", name}, {"address", "192.168.1.20"}});
        QMessageBox* prompt = nullptr;
        waitFor([&] {
            prompt = main()->findChild<QMessageBox*>("phoneApprovalPrompt");
            return prompt != nullptr && prompt->isVisible();
        });
        return prompt;
    };
    QMessageBox* prompt = ask(41, "<b>Exam</b> room phone");
    ASSERT_NE(prompt, nullptr);
    // Plain text format makes markup in the phone name show as typed instead of being rendered.
    EXPECT_EQ(prompt->textFormat(), Qt::PlainText);
    EXPECT_TRUE(prompt->text().contains("\"<b>Exam</b> room phone\" at 192.168.1.20"))
        << prompt->text().toStdString();
    saveScreenshot(&window(), "34-phone-approval");
    click(prompt->findChild<QPushButton*>("allowPhoneButton"));
    ASSERT_TRUE(waitFor([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0], (QPair<quint64, bool>{41, true}));
    // The answered prompt must disappear before the next request, so the second request gets a
    // fresh prompt.
    ASSERT_TRUE(
        waitFor([&] { return main()->findChild<QMessageBox*>("phoneApprovalPrompt") == nullptr; }));

    prompt = ask(42, "Unknown");
    ASSERT_NE(prompt, nullptr);
    click(prompt->findChild<QPushButton*>("refusePhoneButton"));
    ASSERT_TRUE(waitFor([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1], (QPair<quint64, bool>{42, false}));

    click(main()->menuButton("Settings"));
    clickRow(top<SettingsVC>(), SettingsVC::AllowedPhonesRow);
    ASSERT_TRUE(waitFor([&] { return top<AllowedPhonesVC>() != nullptr && settled(); }));
    AllowedPhonesVC* allowed = top<AllowedPhonesVC>();
    ASSERT_EQ(allowed->list()->count(), 2);
    EXPECT_EQ(allowed->list()->item(0)->text(), "Exam room phone (192.168.1.20)");
    // Remove stays disabled until a row is selected.
    EXPECT_FALSE(allowed->removeButton()->isEnabled());
    QListWidget* list = allowed->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    ASSERT_TRUE(allowed->removeButton()->isEnabled());
    saveScreenshot(&window(), "35-allowed-phones");
    click(allowed->removeButton());
    // Removal passes the selected row's name and address to forgetAllowedPhone, and the list is
    // rebuilt with one row left.
    EXPECT_EQ(phones, (QList<QPair<QString, QString>>{{"Front desk", "192.168.1.21"}}));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "Front desk (192.168.1.21)");
}

TEST_F(MainScreenTest, PatientsPopsToTheRootAnimated) {
    loginOffline();
    click(main()->menuButton("Settings"));
    clickRow(top<SettingsVC>(), SettingsVC::LicensesRow);
    // Depth 3 is the root list, settings and the licences.
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 3 && settled(); }));
    click(main()->menuButton("Patients"));
    // Patients pops straight to the root with animation, unlike the instant settings push.
    EXPECT_TRUE(stack()->isAnimating());
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    EXPECT_EQ(stack()->depth(), 1);
    EXPECT_NE(top<PatientListVC>(), nullptr);
    EXPECT_TRUE(top<PatientListVC>()->isVisible());
}

TEST_F(MainScreenTest, MissingPatientIsDownloadedAndViewed) {
    Patient* downloaded = nullptr;
    UiServices::PatientDownloadDone finish;
    qint64 requested = 0;
    // Holds the completion instead of calling it, so the bar's waiting state can be checked before
    // the test finishes the download itself.
    desktop->uiServices().downloadPatient = [&](qint64 ssid, UiServices::PatientDownloadDone done) {
        requested = ssid;
        finish = std::move(done);
    };
    loginOffline();
    // addDoctorWithPatient gives the patient object that finish later reports as downloaded.
    downloaded = addDoctorWithPatient("other@clinic.test", "Ada", "Lovelace");
    int patientListReloads = 0;
    // owner ties the observer to this test's scope.
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(
        notification::kLocalPatientList, &owner,
        [&](const Notification&) { ++patientListReloads; });
    // Settings is opened first, so viewing the patient later has to leave it.
    click(main()->menuButton("Settings"));

    // object_ssid 77 is the id handed to downloadPatient. While the download is pending, the bar
    // shows without its view button.
    post(notification::kSyncNoPatient, {{"class", "Patient"}, {"object_ssid", 77}});
    MissingPatientBar* bar = main()->messageBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(requested, 77);
    EXPECT_EQ(bar->text(), "The patient you are trying to view is missing. Trying to get patient "
                           "from server...");
    EXPECT_FALSE(bar->viewPatientButton()->isVisible());
    saveScreenshot(&window(), "11-missing-patient");

    ASSERT_TRUE(finish);
    // A successful finish reloads the local patient list once, names the patient in the bar and
    // keeps it as the floater patient until viewed.
    finish(true, downloaded);
    EXPECT_EQ(patientListReloads, 1);
    EXPECT_EQ(bar->text(), "The patient (Ada Lovelace) was downloaded and added successfully.");
    EXPECT_TRUE(bar->viewPatientButton()->isVisible());
    EXPECT_EQ(main()->floaterPatient(), downloaded);
    saveScreenshot(&window(), "12-patient-downloaded");

    // Viewing hides the bar, clears the floater and replaces Settings with the patient's screen.
    // Depth 2 is the list plus that screen, and the patient becomes the app's current one.
    click(bar->viewPatientButton());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(main()->floaterPatient(), nullptr);
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 2 && settled(); }))
        << "viewing the patient returns to the list, which opens the patient";
    ASSERT_NE(top<MoleboxVC>(), nullptr);
    EXPECT_EQ(top<MoleboxVC>()->patient(), downloaded);
    EXPECT_EQ(desktop->app().currentPatient(), downloaded);
}

TEST_F(MainScreenTest, MissingPatientWithoutIdOrDownloadOnlyReports) {
    loginOffline();
    MissingPatientBar* bar = main()->messageBar();
    // An id of 0 counts as no id, so only the missing message shows.
    post(notification::kSyncNoPatient, {{"class", "Patient"}, {"object_ssid", 0}});
    EXPECT_EQ(bar->text(), "The patient you are trying to view is missing.");
    click(bar->dismissButton());
    EXPECT_FALSE(bar->isVisible());

    // Without the platform download a usable id is only reported too.
    desktop->uiServices().downloadPatient = {};
    // With the download service emptied, even id 9 gets only the report.
    post(notification::kSyncNoPatient, {{"class", "Patient"}, {"object_ssid", 9}});
    EXPECT_EQ(bar->text(), "The patient you are trying to view is missing.");
}

TEST_F(MainScreenTest, FailedDownloadKeepsTheBarUntilDismissed) {
    // The fake fails at once, so the failure text is already shown when the post returns.
    desktop->uiServices().downloadPatient = [](qint64, UiServices::PatientDownloadDone done) {
        done(false, nullptr);
    };
    loginOffline();
    // This post has no "class" entry, yet the bar still reacts to the object_ssid alone.
    post(notification::kSyncNoPatient, {{"object_ssid", 3}});
    MissingPatientBar* bar = main()->messageBar();
    EXPECT_EQ(bar->text(), "The patient could not be downloaded. Please try again.");
    EXPECT_FALSE(bar->viewPatientButton()->isVisible());
    click(bar->dismissButton());
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(MainScreenTest, LinkBadgeFollowsTheLinkAndShrinks) {
    int status = 0;
    int nameQueries = 0;
    // status starts at 0, which the badge shows as no device; only 1 makes it ask for the device
    // name.
    desktop->uiServices().serverSocketStatus = [&] { return status; };
    desktop->uiServices().requestDeviceName = [&] { ++nameQueries; };
    loginOffline();
    addDoctorWithPatient("dr.hale@clinic.test", "Ada", "Lovelace");
    LinkStatusBadge* badge = main()->linkStatusBadge();
    EXPECT_TRUE(badge->isVisible());
    // 100 is the shrunk width and 400 the expanded one. A status change expands the badge and
    // starts the 5-second shrink timer.
    EXPECT_EQ(badge->width(), 100);
    EXPECT_TRUE(badge->text().isEmpty());

    post(notification::kServerSocketChanged);
    EXPECT_EQ(badge->text(), "No Device Connected");
    EXPECT_EQ(badge->width(), 400);
    EXPECT_EQ(nameQueries, 0);
    EXPECT_TRUE(badge->shrinkTimer().isActive());
    EXPECT_EQ(badge->shrinkTimer().interval(), 5000);

    status = 1;
    post(notification::kServerSocketChanged);
    EXPECT_EQ(badge->text(), "Device Connected");
    EXPECT_EQ(nameQueries, 1);

    post(notification::kDeviceName,
         {{"data", "Exam Room iPhone"}, {"user", "dr.hale@clinic.test"}});
    EXPECT_EQ(badge->text(), "Device Connected\nExam Room iPhone\ndr.hale@clinic.test");
    // In the menu bar, clear of the screens below it, whatever its size.
    const auto inMain = [this](const QWidget* widget) {
        // Maps each widget's origin into main's coordinates, so rectangles of widgets with
        // different parents can be compared.
        return QRect(widget->mapTo(main(), QPoint(0, 0)), widget->size());
    };
    EXPECT_FALSE(inMain(badge).intersects(inMain(main()->navigationStack())));
    EXPECT_EQ(badge->parentWidget()->objectName(), "menuBar");
    saveScreenshot(&window(), "13-link-badge");
    // A phone user other than the doctor drops the name and user from the text.
    post(notification::kDeviceName, {{"data", "Other iPhone"}, {"user", "else@clinic.test"}});
    EXPECT_EQ(badge->text(), "Device Connected");

    // A short interval makes the shrink happen within the wait. Shrinking also clears the text and
    // keeps the badge clear of the stack.
    badge->shrinkTimer().setInterval(50);
    badge->shrinkTimer().start();
    ASSERT_TRUE(waitFor([&] { return badge->width() == 100; }));
    EXPECT_TRUE(badge->text().isEmpty());
    EXPECT_FALSE(inMain(badge).intersects(inMain(main()->navigationStack())));

    // An override shows its own text, and the hide and show notifications toggle the badge's
    // visibility.
    post(notification::kDeviceStatusOverride, {{"override", "Please update the phone app"}});
    EXPECT_EQ(badge->text(), "Please update the phone app");
    post(notification::kHideDeviceConnectionStatus);
    EXPECT_FALSE(badge->isVisible());
    post(notification::kShowDeviceConnectionStatus);
    EXPECT_TRUE(badge->isVisible());
}

TEST_F(MainScreenTest, PairingScreenOpensFromTheBadgeAndFollowsTheLink) {
    // On the pairing screen, status 2 reads as published but not connected. refreshPairingCode
    // changes the code and drops the status to 0, which reads as not published.
    int status = 2;
    int code = 4821;
    int nameQueries = 0;
    UiServices& services = desktop->uiServices();
    services.serverSocketStatus = [&] { return status; };
    services.requestDeviceName = [&] { ++nameQueries; };
    services.pairingCode = [&] { return code; };
    services.refreshPairingCode = [&] {
        code = 1337;
        status = 0;
    };
    loginOffline();
    addDoctorWithPatient("dr.hale@clinic.test", "Ada", "Lovelace");

    // Clicking the badge pushes the pairing screen, which shows the current code as text.
    click(main()->linkStatusBadge());
    ASSERT_TRUE(waitFor([&] { return top<ConnectiPhoneVC>() != nullptr && settled(); }));
    ConnectiPhoneVC* pairing = top<ConnectiPhoneVC>();
    EXPECT_EQ(pairing->code(), "4821");
    EXPECT_EQ(pairing->status(), "Published, waiting for connection");
    EXPECT_FALSE(pairing->isCheckMarkShown());

    status = 1;
    post(notification::kServerSocketChanged);
    EXPECT_EQ(pairing->status(), "Connected");
    // After a connect, the badge asks for the device name straight away and the pairing screen
    // asks again about a second later, within the 3-second wait.
    EXPECT_EQ(nameQueries, 1) << "the main screen's badge asks at once";
    ASSERT_TRUE(waitFor([&] { return nameQueries == 2; }, 3000))
        << "the pairing screen a second later";

    post(notification::kDeviceName,
         {{"data", "Exam Room iPhone"}, {"user", "dr.hale@clinic.test"}});
    // Matching users show the device, the user and the check mark; another user switches the
    // heading to the mismatch text.
    EXPECT_EQ(pairing->status(),
              "Connected to\nExam Room iPhone\n\nUsers Match:\ndr.hale@clinic.test");
    EXPECT_TRUE(pairing->isCheckMarkShown());
    saveScreenshot(&window(), "15-pairing");
    post(notification::kDeviceName, {{"data", "Exam Room iPhone"}, {"user", "other@clinic.test"}});
    EXPECT_TRUE(pairing->status().contains("Users Do Not Match:"));

    // The new code shows at once, but the status changes only after the next socket notification.
    click(pairing->refreshButton());
    EXPECT_EQ(pairing->code(), "1337");
    post(notification::kServerSocketChanged);
    EXPECT_EQ(pairing->status(), "Not Published");
    EXPECT_FALSE(pairing->isCheckMarkShown());

    // Back pops the pairing screen and returns to the patient list.
    click(pairing->backButton());
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 1 && settled(); }));
}

} // namespace
} // namespace cutivo::testing
