// The body-part selection screen with real input: on its own over a test store at scale 1 and
// 2, and inside the program against the reference platform's demo practice.
#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <QTimeZone>

#include "../model/TestStore.h"
#include "../support/DemoPlatform.h"
#include "GuiTestSupport.h"
#include "app/AppDelegateMac.h"
#include "model/CoreDataFetches.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "model/store/FetchRequest.h"
#include "model/store/ManagedObjectContext.h"
#include "sync/PulledRecords.h"
#include "sync/ServerRequest.h"
#include "ui/BodyOutlineView.h"
#include "ui/BodyPartSelectionVC.h"
#include "ui/DownloadVC.h"
#include "ui/FBIUploadImageItem.h"
#include "ui/MainVC.h"
#include "ui/NavigationStack.h"
#include "ui/PatientListColumns.h"
#include "ui/PatientListDelegate.h"
#include "ui/PatientListModel.h"
#include "ui/PatientListVC.h"
#include "ui/PatientProfileHeader.h"
#include "ui/ScreenNavigator.h"
#include "ui/UploadBodyPartImageVC.h"

namespace cutivo::testing {
namespace {

using Controller = BodyPartSelectionController;

// Screenshots of a run at a scale factor carry it in their names.
QString shot(const QString& name) {
    // When the device pixel ratio is above 1 the name gets "@<ratio>x", so
    // "body-part-selection-standalone-male" at ratio 2 becomes
    // "body-part-selection-standalone-male@2x". At ratio 1 the name is unchanged, so the scale 1
    // and scale 2 runs write separate screenshots.
    const qreal ratio = qApp->devicePixelRatio();
    return ratio > 1.0 ? QStringLiteral("%1@%2x").arg(name).arg(ratio) : name;
}

// A photograph-like picture: a skin tone with a few darker spots.
QByteArray jpegPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(214, 170, 140));
    for (int i = 0; i < 12; ++i) {
        // Spot centres come from fixed products reduced modulo the size, so every run draws the
        // same picture. For a width of 600 and i = 1, x = 293003 % 600 = 203, and for a height of
        // 900, y = 5550637 % 900 = 337. i = 0 always puts a spot at (0, 0).
        const int x = (37 * i * 7919) % width;
        const int y = (53 * i * 104729) % height;
        for (int dy = -4; dy <= 4; ++dy) {
            for (int dx = -4; dx <= 4; ++dx) {
                // Only offsets with dx² + dy² ≤ 16 are painted, which gives a round spot of radius
                // 4. The bounds check clips spots near an edge, so the spot at (0, 0) keeps only
                // its lower-right quarter.
                if (dx * dx + dy * dy <= 16 && image.rect().contains(x + dx, y + dy)) {
                    image.setPixel(x + dx, y + dy, qRgb(90, 60, 45));
                }
            }
        }
    }
    // The JPEG at quality 90 is encoded into memory through a QBuffer over the returned byte
    // array, so no temporary file is involved.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    // A failed open is only recorded as a test failure and the path is still returned, so the test
    // carries on and a later check fails. The QFile closes when it goes out of scope at the
    // return, so the bytes are written before a caller reads the path.
    const QString path = folder + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A real left click in the middle of a widget, after moving there.
void clickAt(QWidget* widget, QPoint at = {}) {
    // A null point means the widget's centre, so an explicit click at its top-left corner (0, 0)
    // also lands in the centre. The move before the click sends hover events as a real pointer
    // would.
    const QPoint point = at.isNull() ? widget->rect().center() : at;
    QTest::mouseMove(widget, point);
    QTest::mouseClick(widget, Qt::LeftButton, {}, point);
}

// What the screen asked of the navigation stack.
struct RecordingNavigator : ScreenNavigator {
    // Pushed screens are deleted at once and never shown, so the screen under test stays in front.
    // Pops, molebox openings and compare requests are recorded for the tests to check. The other
    // requests are ignored.
    void pushViewControllerInMain(QWidget* screen, bool) override { delete screen; }
    void popCurrentVCAnimated(bool) override { ++pops; }
    void popToRootVC(bool) override {}
    void openMolebox(Patient* patient) override { moleboxes.append(patient); }
    void openBodyPartSelection(Patient*) override {}
    void openBodyPartCompare(Patient* patient, const BodySite& site) override {
        compares.append({patient, site});
    }
    int pops = 0;
    QList<Patient*> moleboxes;
    QList<QPair<Patient*, BodySite>> compares;
};

class BodyPartSelectionWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without an X display the window tests are skipped rather than failed.
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs the display of scripts/with-test-services.sh";
        }
    }

    Patient* addPatient(const QString& first, qint64 gender) {
        // The patient is created in the test store's context and not saved here. Each test saves
        // after it adds its photographs.
        Patient* patient =
            Patient::patientWithEmail(first.toLower() + "@mail.test", {}, store.context());
        patient->setFirstName(first);
        patient->setLastName("Moreau");
        patient->setGender(gender);
        patient->setHealthNo("HN-31");
        patient->setBirthDate(QDateTime(QDate(1971, 3, 2), QTime(0, 0), QTimeZone::utc()));
        // Fetched a moment ago: the screen does not ask the platform.
        patient->setValue("bodyPartImageLastSync", QDateTime::currentDateTimeUtc());
        return patient;
    }

    // Creates count photograph records that share one site, side and facing. The screen's badges
    // count records by that triple, so three calls with different triples fill three badges.
    void addPhotographs(Patient* patient, qint64 site, qint64 side, qint64 facing, int count) {
        for (int i = 0; i < count; ++i) {
            BodyPartImage::bodyPartImageForPatient(patient, {site, side, facing, QString()});
        }
    }

    std::unique_ptr<BodyPartSelectionVC> screen(Patient* patient) {
        Controller::Dependencies deps;
        // Saving goes to the test store. Starting a sync only counts calls, so a test can check
        // that nothing was sent. The photograph download counts its calls and reports failure at
        // once, so no network is used.
        deps.saveStore = [this] { return store.context().save(); };
        deps.startSync = [this] { ++syncs; };
        deps.downloadBodyPartImages = [this](Patient*, std::function<void(bool)> done) {
            ++downloads;
            done(false);
        };
        auto vc = std::make_unique<BodyPartSelectionVC>(navigator, store.context(), patient,
                                                        std::move(deps));
        // The fixed size keeps geometry checks and screenshots comparable between runs. Waiting
        // for exposure lets layout and painting settle before any click.
        vc->resize(1100, 800);
        vc->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(vc.get()));
        return vc;
    }

    // The screen returned by screen() is a local of each test, so it is destroyed before these
    // members. The navigator and the store it was given therefore outlive it.
    test::TestStore store;
    RecordingNavigator navigator;
    QTemporaryDir files;
    int syncs = 0;
    int downloads = 0;
};

TEST_F(BodyPartSelectionWindowTest, BadgesCountAndButtonsLeadToCompareMoleboxAndBack) {
    Patient* patient = addPatient("Louis", 1);
    addPhotographs(patient, 9, 1, 0, 3);    // tag 101
    addPhotographs(patient, 12, -1, 1, 12); // tag 202
    addPhotographs(patient, 2, 0, 3, 1);    // tag 303
    ASSERT_TRUE(store.context().save());
    auto vc = screen(patient);
    // bodyPartImageLastSync was set to the current time in addPatient, so opening the screen must
    // not call the download.
    EXPECT_EQ(downloads, 0) << "fetched a moment ago";
    EXPECT_EQ(vc->profileHeader()->nameText(), "Louis Moreau");
    EXPECT_TRUE(vc->profileHeader()->detailText().startsWith("Male"));

    // Each badge shows its count at its button's top right corner; empty sites show none.
    for (const auto& [tag, text] : {std::pair{101, "3"}, {202, "12"}, {303, "1"}}) {
        // Each badge's right and top edges must match its button's. Its height is fixed at 30, and
        // its width must hold the text's advance so that "12" is not clipped.
        QLabel* badge = vc->countBadge(tag);
        ASSERT_NE(badge, nullptr);
        EXPECT_TRUE(badge->isVisible()) << tag;
        EXPECT_EQ(badge->text(), text);
        const QRect button = vc->bodyPartButton(tag)->geometry();
        EXPECT_EQ(badge->geometry().right(), button.right()) << tag;
        EXPECT_EQ(badge->geometry().top(), button.top()) << tag;
        EXPECT_EQ(badge->height(), 30);
        EXPECT_GE(badge->width(), badge->fontMetrics().horizontalAdvance(text)) << "readable";
    }
    // Tag 100 has no photographs for this patient, so its badge stays hidden.
    EXPECT_FALSE(vc->countBadge(100)->isVisible());
    EXPECT_EQ(vc->bodyPartButton(101)->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(vc->bodyPartButton(101)->toolTip(), "Right Arm - Front");
    // The outlines fill the width without scrolling sideways.
    EXPECT_LE(vc->rightFacingView()->geometry().right(), vc->scrollArea()->viewport()->width());
    saveScreenshot(vc.get(), shot("body-part-selection-standalone-male"));

    // The arm lies over the torso's rectangle: a click on the arm is the arm's.
    clickAt(vc->bodyPartButton(101));
    ASSERT_EQ(navigator.compares.size(), 1);
    const BodySite compared = navigator.compares.first().second;
    EXPECT_EQ(compared.bodySite(), 9);
    EXPECT_EQ(compared.bodySiteSide(), 1) << "the viewer's left arm from the front: the right";
    EXPECT_EQ(compared.bodySiteFacing(), 0);
    // Tag 100 has no photographs, so the click only writes a status message and sends no compare
    // request.
    clickAt(vc->bodyPartButton(100));
    EXPECT_EQ(navigator.compares.size(), 1) << "no photographs of the head: the screen stays";
    EXPECT_TRUE(vc->statusLabel()->text().contains("no photographs of Head - Front"));

    clickAt(vc->moleboxButton());
    EXPECT_EQ(navigator.moleboxes, QList<Patient*>{patient});
    // Outside add-image mode, Back pops the screen.
    clickAt(vc->backButton());
    EXPECT_EQ(navigator.pops, 1);
}

TEST_F(BodyPartSelectionWindowTest, AddImageModeChoosesASiteTakesFilesAndBackLeavesIt) {
    Patient* patient = addPatient("Claire", 0);
    addPhotographs(patient, 11, -1, 0, 2); // tag 100
    ASSERT_TRUE(store.context().save());
    auto vc = screen(patient);
    EXPECT_TRUE(vc->profileHeader()->detailText().startsWith("Female"));
    saveScreenshot(vc.get(), shot("body-part-selection-standalone-female"));

    // Entering add-image mode swaps the profile header and the add button for a title, hides the
    // count badges and veils all three outline views.
    clickAt(vc->addImageButton());
    EXPECT_TRUE(vc->controller().addImageMode());
    EXPECT_FALSE(vc->profileHeader()->isVisible());
    EXPECT_FALSE(vc->addImageButton()->isVisible());
    EXPECT_TRUE(vc->addImageTitle()->isVisible());
    EXPECT_TRUE(vc->backButton()->isVisible());
    EXPECT_FALSE(vc->countBadge(100)->isVisible()) << "counts hide while choosing";
    EXPECT_FALSE(vc->uploadPanel()->isVisible()) << "no panel before a site is chosen";
    for (BodyOutlineView* view :
         {vc->frontBackFacingView(), vc->leftFacingView(), vc->rightFacingView()}) {
        EXPECT_TRUE(view->isVeiled()) << "the body parts are veiled";
    }
    saveScreenshot(vc.get(), shot("body-part-selection-standalone-add-mode"));

    // The asserts below tie tag 404 to site 1, side 0, facing 2. Only the chosen button gets the
    // 2px #00aca8 border, and tag 104 stays unmarked. The upload panel appears later, so the test
    // waits for it.
    clickAt(vc->bodyPartButton(404));
    ASSERT_TRUE(vc->controller().bodySiteForUpload().has_value());
    EXPECT_EQ(vc->controller().bodySiteForUpload()->bodySite(), 1);
    EXPECT_EQ(vc->controller().bodySiteForUpload()->bodySiteSide(), 0);
    EXPECT_EQ(vc->controller().bodySiteForUpload()->bodySiteFacing(), 2);
    EXPECT_TRUE(vc->bodyPartButton(404)->styleSheet().contains("2px solid #00aca8"));
    EXPECT_FALSE(vc->bodyPartButton(104)->styleSheet().contains("2px solid"));
    ASSERT_TRUE(waitFor([&] { return vc->uploadPanel()->isVisible(); }));
    // The empty panel is 450 high. With the four files below it must grow to 800.
    EXPECT_EQ(vc->uploadPanel()->height(), 450);

    // Four files: the panel grows to show them.
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        // The four pictures differ in width (600, 640, 680, 720) over the same height of 900.
        paths << writeFile(files.path(), QStringLiteral("leg-%1.jpg").arg(i),
                           jpegPicture(600 + 40 * i, 900));
    }
    // The panel's file chooser is replaced so that no native dialog opens, and it returns the four
    // paths at once.
    vc->uploadPanel()->setFileChooser([&](QWidget*, const QString&) { return paths; });
    clickAt(vc->uploadPanel()->chooseButton());
    // Files are read in the background, so the wait needs all four previews and also a finished
    // read.
    ASSERT_TRUE(waitFor([&] {
        return vc->uploadPanel()->previewItems().size() == 4 &&
               !vc->uploadPanel()->isReadingFiles();
    }));
    ASSERT_TRUE(waitFor([&] { return vc->uploadPanel()->height() == 800; }));
    // Scrolls the panel's choose button into view, so the screenshot shows the grown panel.
    vc->scrollArea()->ensureWidgetVisible(vc->uploadPanel()->chooseButton());
    saveScreenshot(vc.get(), shot("body-part-selection-standalone-add-files"));

    // Back leaves add-image mode and forgets the chosen files; nothing is stored.
    clickAt(vc->backButton());
    EXPECT_EQ(navigator.pops, 0);
    EXPECT_FALSE(vc->controller().addImageMode());
    EXPECT_FALSE(vc->uploadPanel()->isVisible());
    EXPECT_TRUE(vc->uploadPanel()->previewItems().isEmpty());
    EXPECT_EQ(vc->uploadPanel()->height(), 450);
    EXPECT_TRUE(vc->profileHeader()->isVisible());
    EXPECT_TRUE(vc->countBadge(100)->isVisible());
    EXPECT_FALSE(vc->bodyPartButton(404)->styleSheet().contains("2px solid"));
    EXPECT_FALSE(vc->rightFacingView()->isVeiled());
    EXPECT_EQ(store.context().count(FetchRequest::all("BodyPartImage")), 2);
    EXPECT_EQ(syncs, 0);
}

// The screen inside the program, against the reference platform's demo practice.
class BodyPartSelectionScreenTest : public DesktopTest {
protected:
    // A single demo platform serves the whole suite. It is started once before the first test and
    // deleted after the last.
    static inline test::DemoPlatform* platform = nullptr;

    static void SetUpTestSuite() {
        platform = new test::DemoPlatform;
        platform->start(QStringLiteral(CUTIVO_PLATFORM_EXE), {});
    }
    static void TearDownTestSuite() {
        delete platform;
        platform = nullptr;
    }

    MainVC* main() { return window().mainScreen(); }
    NavigationStack* stack() { return main()->navigationStack(); }
    PatientListVC* list() { return qobject_cast<PatientListVC*>(main()->patientList()); }
    bool settled() { return !stack()->isAnimating(); }
    // Returns null once anything other than the selection screen is on top, which the tests use to
    // detect navigation away from it.
    BodyPartSelectionVC* selection() {
        return qobject_cast<BodyPartSelectionVC*>(stack()->topScreen());
    }

    // Signs in with the demo doctor; the download is stopped once the patients are in.
    void signIn() {
        // An empty base URL means the demo platform never came up, so signing in is not attempted.
        ASSERT_FALSE(platform->baseUrl.isEmpty()) << "the reference platform did not start";
        // The base URL variable is changed only around startup and login and then restored, so
        // later tests see the earlier value.
        const QByteArray previousUrl = qgetenv("CUTIVO_BASE_URL");
        qputenv("CUTIVO_BASE_URL", platform->baseUrl.toUtf8());
        startUp();
        typeLogin(platform->email, platform->password);
        qputenv("CUTIVO_BASE_URL", previousUrl);
        // After login either the download screen or the main screen appears first. If the main
        // screen is not there once the stop button shows, the download is stopped. The demo
        // practice then has to list four patients.
        ASSERT_TRUE(waitFor([&] { return window().downloadScreen() != nullptr || main(); }, 20000));
        ASSERT_TRUE(waitFor(
            [&] {
                return main() != nullptr || window().downloadScreen()->stopButton()->isVisible();
            },
            60000));
        if (main() == nullptr) {
            click(window().downloadScreen()->stopButton());
        }
        ASSERT_TRUE(waitFor([&] { return main() != nullptr; }));
        ASSERT_TRUE(waitFor([&] { return list()->controller().patientList().size() == 4; }, 30000));
    }

    // Clicks the full-body button of the patient's row in the list.
    void openFromList(const QString& firstName) {
        PatientListModel* model = list()->model();
        // The search starts at row 1, so row 0 is never matched. If no name matches, nothing is
        // clicked and the wait below times out.
        for (int row = 1; row < model->rowCount(); ++row) {
            if (model->index(row, PatientListColumns::Name)
                    .data()
                    .toString()
                    .startsWith(firstName)) {
                // visualRect gives the cell in viewport coordinates, and the delegate's button
                // rectangle inside it is where the full-body button is painted and clicked.
                const QRect cell =
                    list()->table()->visualRect(model->index(row, PatientListColumns::FullBody));
                clickAt(list()->table()->viewport(),
                        PatientListDelegate::buttonRect(cell).center());
                break;
            }
        }
        // Waiting for the stack animation to end keeps later clicks and geometry checks off a
        // moving screen.
        ASSERT_TRUE(waitFor([&] { return selection() != nullptr && settled(); }));
        ASSERT_EQ(selection()->patient()->firstName(), firstName);
    }

    Patient* patientNamed(const QString& firstName) {
        for (Patient* patient : list()->controller().patientList()) {
            if (patient->firstName() == firstName) {
                return patient;
            }
        }
        // Returns null when no listed patient has that first name, so callers assert on the
        // result.
        return nullptr;
    }

    // The screen's download is over once the photographs are counted; their thumbnails follow.
    // Waited for, so that no answer arrives after the program is gone.
    bool thumbnailsArrived(Patient* patient) {
        // True once every fetched photograph of the patient has a thumbnail. A patient with no
        // photographs passes at once.
        ManagedObjectContext& context = *desktop->app().managedObjectContext();
        return waitFor(
            [&] {
                for (BodyPartImage* photograph :
                     CoreDataFetches::fetchBodyPartImages(context, patient)) {
                    if (photograph->thumbnail().isNull()) {
                        return false;
                    }
                }
                return true;
            },
            30000);
    }

    QTemporaryDir files;
};

TEST_F(BodyPartSelectionScreenTest, DemoPatientAddsAPhotographThatReachesThePlatformAndComesBack) {
    signIn();
    Patient* marcus = patientNamed("Marcus");
    ASSERT_NE(marcus, nullptr);
    ASSERT_EQ(marcus->gender(), 1);
    ManagedObjectContext& context = *desktop->app().managedObjectContext();
    // Clearing the pull mark and saving makes the screen fetch the photographs from the platform
    // when it opens.
    marcus->setValue("bodyPartImageLastSync", QVariant());
    ASSERT_TRUE(context.save());

    // Opened from the list, the screen fetches the patient's photographs and counts them.
    openFromList("Marcus");
    BodyPartSelectionVC* screen = selection();
    EXPECT_EQ(desktop->app().currentPatient(), marcus);
    ASSERT_TRUE(waitFor([&] { return !screen->controller().isDownloading(); }, 30000));
    const QList<BodyPartImage*> demo = CoreDataFetches::fetchBodyPartImages(context, marcus);
    EXPECT_EQ(demo.size(), 2) << "the demo practice's photographs arrived";
    EXPECT_TRUE(marcus->dateValue("bodyPartImageLastSync").isValid());
    // Each entry's count must equal the number of demo photographs with the same site, side and
    // facing. Each match adds a bool, which counts as 0 or 1.
    for (const BodySiteTagMapping& entry : screen->controller().bodyCountArray()) {
        qint64 expected = 0;
        for (const BodyPartImage* photograph : demo) {
            expected += photograph->bodySite() == entry.bodySiteObj.bodySite() &&
                        photograph->bodySide() == entry.bodySiteObj.bodySiteSide() &&
                        photograph->facing() == entry.bodySiteObj.bodySiteFacing();
        }
        EXPECT_EQ(entry.imageCount, expected) << entry.bodySiteTag;
    }
    EXPECT_EQ(screen->controller().entryForTag(202)->imageCount, 2)
        << "the demo's total-body pair is filed under the back-view torso";
    EXPECT_TRUE(thumbnailsArrived(marcus));
    saveScreenshot(&window(), "body-part-selection-male");

    // A body part without photographs keeps the screen.
    clickAt(screen->bodyPartButton(203));
    EXPECT_EQ(selection(), screen);
    EXPECT_TRUE(screen->statusLabel()->text().contains("no photographs of"));

    // Add-image mode: the back's torso takes a picture written here.
    clickAt(screen->addImageButton());
    ASSERT_TRUE(screen->controller().addImageMode());
    clickAt(screen->bodyPartButton(202));
    ASSERT_TRUE(waitFor([&] { return screen->uploadPanel()->isVisible(); }));
    const QString path = writeFile(files.path(), "back.jpg", jpegPicture(480, 640));
    screen->uploadPanel()->setFileChooser(
        [&](QWidget*, const QString&) { return QStringList{path}; });
    clickAt(screen->uploadPanel()->chooseButton());
    ASSERT_TRUE(waitFor([&] {
        return screen->uploadPanel()->previewItems().size() == 1 &&
               screen->uploadPanel()->submitButton()->isEnabled();
    }));
    saveScreenshot(&window(), "body-part-selection-add-image");
    // Submitting ends add-image mode and raises the count to 3 at once. The badge only reappears
    // later, so the test waits for it.
    clickAt(screen->uploadPanel()->submitButton());
    EXPECT_FALSE(screen->controller().addImageMode());
    EXPECT_FALSE(screen->uploadPanel()->isVisible());
    EXPECT_EQ(screen->controller().entryForTag(202)->imageCount, 3);
    ASSERT_TRUE(waitFor([&] { return screen->countBadge(202)->isVisible(); }));
    EXPECT_EQ(screen->countBadge(202)->text(), "3");
    saveScreenshot(&window(), "body-part-selection-after-upload");

    // The upload pass the screen started takes the photograph to the platform.
    BodyPartImage* added = nullptr;
    // The added photograph is the one fetched record not among the demo's. If there were several,
    // the last one would win.
    for (BodyPartImage* photograph : CoreDataFetches::fetchBodyPartImages(context, marcus)) {
        added = demo.contains(photograph) ? added : photograph;
    }
    ASSERT_NE(added, nullptr);
    // Choosing tag 202 gave facing 1, side -1 and the site string "Torso - Back".
    EXPECT_EQ(added->facing(), 1);
    EXPECT_EQ(added->bodySide(), -1);
    EXPECT_EQ(added->bodySiteString(), "Torso - Back");
    // The test waits until the record has a positive platform id and its synced flag is 1, after
    // the upload pass the screen started.
    ASSERT_TRUE(waitFor([&] { return added->ssid() > 0 && added->synced() == 1; }, 30000))
        << "synced " << added->synced();
    const qint64 ssid = added->ssid();

    // The platform lists it among the patient's photographs, with its site.
    bool asked = false;
    bool listed = false;
    // Asks the platform directly for the patient's photographs since 2001. The photograph counts
    // as listed only when the pulled record is the same object as the added one and its raw row
    // has body_site 12 and facing 1.
    ServerRequest::getBodyPartImagesForPatient(
        marcus, QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()),
        withPulledRecords([&](bool success, const QVariant&, const PulledRecords& pulled) {
            asked = true;
            for (qsizetype i = 0; success && i < pulled.size(); ++i) {
                listed = listed || (pulled.records.at(i) == added &&
                                    pulled.rawRecords.at(i).value("body_site").toInt() == 12 &&
                                    pulled.rawRecords.at(i).value("facing").toInt() == 1);
            }
        }));
    ASSERT_TRUE(waitFor([&] { return asked; }, 20000));
    EXPECT_TRUE(listed) << "platform id " << ssid;

    // Opened again with the pull mark cleared, the screen fetches and counts it only once.
    clickAt(screen->backButton());
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 1 && settled(); }));
    // The pull mark is cleared again, so the next open downloads afresh. A count of 3, not 4,
    // shows that the fetched record was merged with the local one rather than added twice.
    marcus->setValue("bodyPartImageLastSync", QVariant());
    ASSERT_TRUE(context.save());
    openFromList("Marcus");
    screen = selection();
    ASSERT_TRUE(waitFor([&] { return !screen->controller().isDownloading(); }, 30000));
    EXPECT_TRUE(marcus->dateValue("bodyPartImageLastSync").isValid()) << "fetched again";
    EXPECT_EQ(screen->controller().entryForTag(202)->imageCount, 3);
    EXPECT_TRUE(thumbnailsArrived(marcus));

    // With photographs, the site opens their comparison.
    clickAt(screen->bodyPartButton(202));
    ASSERT_TRUE(waitFor([&] { return selection() == nullptr && settled(); }));
    EXPECT_EQ(stack()->depth(), 3);
    click(main()->menuButton("Patients"));
    ASSERT_TRUE(waitFor([&] { return stack()->depth() == 1 && settled(); }));

    // A woman's outlines.
    openFromList("Olivia");
    ASSERT_TRUE(waitFor([&] { return !selection()->controller().isDownloading(); }, 30000));
    EXPECT_TRUE(thumbnailsArrived(selection()->patient()));
    saveScreenshot(&window(), "body-part-selection-female");
}

} // namespace
} // namespace cutivo::testing
