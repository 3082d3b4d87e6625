// The molebox in the window with real input: first on local records (screens at scale 1 and
// 2), then against the reference platform's demo practice and a simulated phone.
#include <QDir>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "../support/DemoPlatform.h"
#include "../support/TestKeyring.h"
#include "GuiTestSupport.h"
#include "MoleboxWindowFixture.h"
#include "SuiteDemoPlatform.h"
#include "XTestInput.h"
#include "app/AppDelegateMac.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "link/ServerSocketUtil.h"
#include "model/CoreDataFetches.h"
#include "model/CoreDataUtil.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/Doctor.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"
#include "model/store/ManagedObjectContext.h"
#include "sync/PlatformClient.h"
#include "sync/UploadPass.h"
#include "ui/ImageCarouselVC.h"
#include "ui/ImageCompareOverlay.h"
#include "ui/ImageViewItem.h"
#include "ui/ImageViewerVC.h"
#include "ui/LinkStatusBadge.h"
#include "ui/LiveStreamOverlay.h"
#include "ui/MainVC.h"
#include "ui/MakeDiagnosisVC.h"
#include "ui/MoleListVC.h"
#include "ui/MoleboxProfileBar.h"
#include "ui/MoleboxVC.h"
#include "ui/NavigationStack.h"
#include "ui/PatientListColumns.h"
#include "ui/PatientListModel.h"
#include "ui/PatientListScreen.h"
#include "ui/PatientListTable.h"
#include "ui/PatientListVC.h"
#include "ui/PictureView.h"
#include "ui/UploadImageVC.h"
#include "ui/bodymap/BMViewController.h"
#include "ui/bodymap/BMViewMac.h"
#include "ui/bodymap/BMViewSurface.h"

namespace cutivo::testing {
namespace {

// Appends "-scale" and the value of QT_SCALE_FACTOR when that variable is set, so runs at scale 1
// and 2 write separate screenshots. For example, "60-molebox-selected-mole" with a factor of 2
// becomes "60-molebox-selected-mole-scale2".
QString shot(const QString& name) {
    return qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
               ? name + "-scale" + qEnvironmentVariable("QT_SCALE_FACTOR")
               : name;
}

// Builds a picture in one flat colour with a dark brown block drawn on it. The block covers the
// middle third of the rows and the columns from a third to half of the width. At the default 320
// by 240 that is x 106 to 159 and y 80 to 159.
QImage tinted(QColor colour, int width = 320, int height = 240) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    for (int y = height / 3; y < 2 * height / 3; ++y) {
        for (int x = width / 3; x < width / 2; ++x) {
            picture.setPixelColor(x, y, QColor(60, 35, 25));
        }
    }
    return picture;
}

// ---- Local records ----

class MoleboxScreenTest : public MoleboxWindowBase {
protected:
    // Builds one doctor's offline records. The patient has three moles, each with two checkups
    // thirty days apart, and each checkup holds a clinical and a dermoscopic image. That makes
    // four images per mole. Two pending diagnosis requests are then attached to the second mole's
    // newest checkup.
    void SetUp() override {
        MoleboxWindowBase::SetUp();
        // When the base fixture skipped the test (for example, no usable display), no records are
        // built.
        if (IsSkipped()) {
            return;
        }
        loginOffline();
        patient = addDoctorWithPatient("dr.hale@clinic.test", "Ada", "Lovelace");
        // The doctor gets ssid 4242 so that the first pending request below is addressed to this
        // doctor and the second one is not.
        doctor =
            static_cast<Doctor*>(CoreDataUtil::userWithLoginName(context(), "dr.hale@clinic.test"));
        doctor->setSsid(4242);
        patient->setHealthNo("HN-77");
        patient->setSkinType(3);
        patient->setCancerHistory(1);
        // All checkup and image dates derive from this day: checkups fall on day and day plus 30,
        // and the requests on day plus 31.
        const QDateTime day(QDate(2024, 5, 2), QTime(10, 0));
        // Sites with a position inside their region of the 2D map (the 3D map places them).
        const struct {
            const char* site;
            double x, y;
            int facing;
        } sites[] = {{"Left Forearm", 430, 482, 0}, {"Back", 240, 360, 1}, {"Chest", 212, 300, 0}};
        // Each mole's tag is its position counted from 1. The location and facing come from the
        // sites table, so the map can place a marker for each mole.
        for (int m = 0; m < 3; ++m) {
            Mole* mole =
                Mole::moleWithBodySite(sites[m].site, QString::number(m + 1), patient, context());
            mole->setLocationX(sites[m].x);
            mole->setLocationY(sites[m].y);
            mole->setFacing(sites[m].facing);
            for (int c = 0; c < 2; ++c) {
                Checkup* checkup = Checkup::checkupWithDate(day.addDays(30 * c), mole, context());
                for (int type : {Image::Clinical, Image::Dermoscopic}) {
                    // The hue shifts with the mole, the checkup and the image type, so the
                    // pictures in the viewers and the carousel can be told apart on screenshots.
                    const QColor colour =
                        QColor::fromHsv((m * 80 + c * 30 + type * 15) % 360, 90, 230);
                    Image* image = Image::imageWithNSImage(tinted(colour), day.addDays(30 * c), {},
                                                           {}, checkup, type, context());
                    image->createThumbnail();
                }
            }
        }
        // The records are saved before fetching, so the fetch and the molebox both see them.
        ASSERT_TRUE(context().save());
        // The tests index moles by this fetch order. They expect moles.first() to be the molebox's
        // default mole and moles.at(1) to be the one with the pending requests.
        moles = CoreDataFetches::fetchMolesFromCoreData(context(), patient);
        ASSERT_EQ(moles.size(), 3);
        // A request for a diagnosis from this doctor, and one addressed to another doctor.
        for (qint64 addressee : {qint64(4242), qint64(99)}) {
            auto* pending = context().insert<Diagnosis>();
            // A status id of -1 makes the diagnosis a pending request. The test expects only the
            // one addressed to ssid 4242 in the pending table.
            pending->setStatusId(-1);
            pending->setDate(day.addDays(31));
            pending->setDoctorSsid(addressee);
            // Both requests hang on the second mole, so a click on a pending row must select
            // moles.at(1).
            pending->setCheckup(moles.at(1)->lastCheckup());
        }
        ASSERT_TRUE(context().save());
    }

    // Reloads the patient list so it sees the records written in SetUp, then opens the patient. It
    // waits until a molebox is the top screen and the navigation animation has ended. The failure
    // is an EXPECT, so this can return nullptr, and callers assert on the result.
    MoleboxVC* openFromList() {
        auto* list = qobject_cast<PatientListVC*>(main()->patientList());
        list->reloadFromStore();
        list->openPatient(patient);
        EXPECT_TRUE(waitFor([&] { return molebox() != nullptr && settled(); }));
        return molebox();
    }

    Patient* patient = nullptr;
    Doctor* doctor = nullptr;
    QList<Mole*> moles;
};

TEST_F(MoleboxScreenTest, OpensOnTheFirstMoleWithItsImagesAndPendingCases) {
    MoleboxVC* box = openFromList();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->patient(), patient);
    // The bar shows the values derived from the fixture's patient fields, with "-" for the two
    // fields SetUp leaves unset.
    EXPECT_EQ(box->profileBar()->values(), QStringList({"-", "-", "HN-77", "IV", "Yes", "No"}));
    ASSERT_TRUE(viewersFilled(box));
    EXPECT_EQ(box->moleListVC()->selectedMole(), moles.first()) << "the default mole";
    EXPECT_EQ(box->moleListVC()->moleTable()->count(), 3);
    // Two requests exist, but the one addressed to ssid 99 belongs to another doctor and must not
    // be listed.
    EXPECT_EQ(box->moleListVC()->pendingTable()->count(), 1) << "only this doctor's request";
    // markerCount is -1 when the map has no controller, so this check also fails on a machine
    // without OpenGL.
    EXPECT_EQ(markerCount(box), 3);
    EXPECT_EQ(selectedMarker(box), 0);
    EXPECT_TRUE(box->uploadButton()->isEnabled());
    EXPECT_TRUE(box->compareButton()->isVisible());
    const QList<Image*> images = moles.first()->imagesWithAllTypes();
    // The carousel holds all four of the first mole's images: two checkups times two types.
    EXPECT_EQ(box->carousel()->controller().count(), 4);
    // The left viewer takes the clinical type and the right one the dermoscopic type, each showing
    // the first image of its list.
    EXPECT_EQ(box->leftViewer()->currentImage(),
              moles.first()->imagesWithType(Image::Clinical).first());
    EXPECT_EQ(box->rightViewer()->currentImage(),
              moles.first()->imagesWithType(Image::Dermoscopic).first());
    // The map must finish its flight before the screenshot below.
    ASSERT_TRUE(mapSettled(box));
    // The link badge, expanded with its text, covers none of the viewers' zoom controls.
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(notification::kServerSocketChanged));
    LinkStatusBadge* badge = main()->linkStatusBadge();
    ASSERT_TRUE(waitFor([&] { return !badge->text().isEmpty(); }));
    ASSERT_TRUE(badge->isVisible());
    // Maps a widget's rectangle into window coordinates, so the badge and the zoom controls, which
    // have different parents, can be compared.
    const auto inWindow = [this](const QWidget* widget) {
        return QRect(widget->mapTo(&window(), QPoint(0, 0)), widget->size());
    };
    for (ImageViewerVC* viewer : {box->leftViewer(), box->rightViewer()}) {
        for (const char* name :
             {"zoom_out_icon", "zoomSlider", "zoom_in_icon", "zoom_reset_icon"}) {
            const auto* control = viewer->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(control, nullptr) << name;
            EXPECT_TRUE(control->isVisible()) << name;
            EXPECT_FALSE(inWindow(badge).intersects(inWindow(control))) << name;
        }
    }
    saveScreenshot(&window(), shot("60-molebox-selected-mole"));

    // A pending case selects its mole; the viewers show that mole's newest images.
    clickRow(box->moleListVC()->pendingTable(), 0);
    // The click goes through real input, so the selection may change only after queued events run.
    // That is why the test waits instead of checking at once.
    ASSERT_TRUE(waitFor([&] { return box->moleListVC()->selectedMole() == moles.at(1); }));
    ASSERT_TRUE(viewersFilled(box));
    EXPECT_EQ(box->rightViewer()->currentImage(),
              moles.at(1)->imagesWithType(Image::Dermoscopic).first());
    saveScreenshot(&window(), shot("61-molebox-pending-cases"));

    // A row of the table selects its mole.
    clickRow(box->moleListVC()->moleTable(), 2);
    // The third mole is selected from the mole table rather than from a pending case.
    ASSERT_TRUE(waitFor([&] { return box->moleListVC()->selectedMole() == moles.at(2); }));
    ASSERT_TRUE(viewersFilled(box));
    EXPECT_EQ(box->leftViewer()->currentImage(),
              moles.at(2)->imagesWithType(Image::Clinical).first());
}

// Placing or moving a marker: the map takes the whole column under the profile bar with its
// buttons below it, shows the whole body, and gives the room back afterwards.
TEST_F(MoleboxScreenTest, AddingAndRelocatingEnlargeTheMapToTheWholeColumn) {
    MoleboxVC* box = openFromList();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(viewersFilled(box));
    MoleListVC* list = box->moleListVC();
    BMViewMac* map = list->bodyMap();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(mapSettled(box));
    QWidget* viewport = box->scrollArea()->viewport();
    QScrollBar* bar = box->scrollArea()->verticalScrollBar();
    // The normal sizes are recorded before any mode change. expectNormal requires an exact return
    // to these values.
    const int normalMap = map->height();
    const int normalColumn = list->height();
    ASSERT_GT(normalMap, 0);

    const auto inViewport = [&](QWidget* widget) {
        return QRect(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    };
    // Checks the enlarged layout. The map must grow past twice its normal height and the column
    // must be scrolled back to its top, even though it was scrolled to 100 earlier. The mole table
    // is hidden, and the given button lies fully inside the viewport below the map.
    const auto expectEnlarged = [&](QPushButton* below) {
        // The ASSERTs inside this lambda only return from it. The callers wrap it in
        // ASSERT_NO_FATAL_FAILURE, so a failure here also stops the test.
        ASSERT_TRUE(waitFor([&] { return map->height() > normalMap * 2; }))
            << "map " << map->height() << " normal " << normalMap;
        ASSERT_TRUE(mapSettled(box));
        EXPECT_EQ(bar->value(), 0) << "the column shows from its top";
        EXPECT_FALSE(list->moleTable()->isVisible());
        const QRect mapRect = inViewport(map);
        const QRect buttonRect = inViewport(below);
        EXPECT_GE(map->height(), viewport->height() * 3 / 4) << "most of the column";
        EXPECT_TRUE(viewport->rect().contains(mapRect));
        EXPECT_TRUE(below->isVisible());
        EXPECT_TRUE(viewport->rect().contains(buttonRect)) << "the buttons show under the map";
        EXPECT_GT(buttonRect.top(), mapRect.bottom());
        // Without OpenGL there is no controller, so the whole-body check is skipped. With it, at
        // least 99% of the model's vertices must lie inside the camera frustum; for example, 9900
        // of 10000.
        if (BMViewController* view = map->controller()) {
            BMCamera& camera = view->camera();
            const int shown = view->model().pointsInsideFrustumForProjMat(
                camera.getProjectionMatrix(), camera.getModelViewMatrix());
            EXPECT_GE(shown, view->model().numberOfVertices() * 99 / 100) << "the whole body";
        }
    };
    // After Cancel or Done, both the map and the column must return to exactly their recorded
    // heights. The controller must also be back in Browsing mode.
    const auto expectNormal = [&] {
        ASSERT_TRUE(waitFor([&] {
            return map->height() == normalMap && list->height() == normalColumn;
        })) << "map "
            << map->height() << " normal " << normalMap << ", column " << list->height()
            << " normal " << normalColumn;
        EXPECT_TRUE(list->moleTable()->isVisible());
        EXPECT_EQ(list->controller().mode(), MoleListController::Mode::Browsing);
    };

    // Scrolling down first lets expectEnlarged prove that entering a mode scrolls the column back
    // to its top.
    bar->setValue(100); // the doctor had scrolled down to the viewers
    click(list->addMoleButton());
    ASSERT_EQ(list->controller().mode(), MoleListController::Mode::Adding);
    ASSERT_NO_FATAL_FAILURE(expectEnlarged(list->backButton()));
    EXPECT_EQ(list->backButton()->text(), "Cancel");
    saveScreenshot(&window(), shot("69-molebox-add-mole-map"));
    click(list->backButton());
    ASSERT_NO_FATAL_FAILURE(expectNormal());

    // Relocating acts on the selected mole, so one must still be selected after the add mode was
    // cancelled.
    ASSERT_NE(list->selectedMole(), nullptr);
    click(list->relocateButton());
    ASSERT_EQ(list->controller().mode(), MoleListController::Mode::Relocating);
    // In relocate mode, the relocate button itself sits under the map and reads "Done". The same
    // button leaves the mode afterwards.
    ASSERT_NO_FATAL_FAILURE(expectEnlarged(list->relocateButton()));
    EXPECT_EQ(list->relocateButton()->text(), "Done");
    saveScreenshot(&window(), shot("70-molebox-relocate-map"));
    click(list->relocateButton());
    ASSERT_NO_FATAL_FAILURE(expectNormal());
}

// The observers count the notifications that hide and show the device connection status. The owner
// object keys them, so all of them are removed together at the end.
TEST_F(MoleboxScreenTest, CompareOverlayRotatesEachImageAndCloseResetsIt) {
    MoleboxVC* box = openFromList();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(viewersFilled(box));
    int hidden = 0;
    int shown = 0;
    QObject owner;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(notification::kHideDeviceConnectionStatus, &owner,
                       [&](const Notification&) { ++hidden; });
    center.addObserver(notification::kShowDeviceConnectionStatus, &owner,
                       [&](const Notification&) { ++shown; });

    click(box->compareButton());
    ImageCompareOverlay* overlay = box->compareOverlay();
    ASSERT_TRUE(waitFor([&] { return overlay->isVisible(); }));
    // Opening the overlay posts one hide notification.
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(overlay->leftView()->hasPicture());
    EXPECT_TRUE(overlay->rightView()->hasPicture());
    EXPECT_EQ(overlay->leftLabel()->text(), "0 Degrees Rotated");

    // turnSlider goes to Home and then presses Right 45 times, so each key press moves one degree.
    // 45 degrees must appear as pi/4 in the view's rotation.
    turnSlider(overlay->rightSlider(), 45);
    EXPECT_EQ(overlay->rightSlider()->value(), 45);
    EXPECT_EQ(overlay->rightLabel()->text(), "45 Degrees Rotated");
    EXPECT_NEAR(overlay->rightView()->rotationAngle(), M_PI / 4, 1e-9);
    EXPECT_EQ(overlay->leftLabel()->text(), "0 Degrees Rotated") << "each side on its own";
    turnSlider(overlay->leftSlider(), 90);
    EXPECT_EQ(overlay->leftLabel()->text(), "90 Degrees Rotated");
    saveScreenshot(&window(), shot("62-molebox-compare-overlay"));

    // Closing posts one show notification. It sets both sliders and labels back to 0 and drops the
    // left view's picture.
    click(overlay->closeButton());
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(overlay->leftSlider()->value(), 0);
    EXPECT_EQ(overlay->rightSlider()->value(), 0);
    EXPECT_EQ(overlay->rightLabel()->text(), "0 Degrees Rotated");
    EXPECT_FALSE(overlay->leftView()->hasPicture());
    // Removal by owner keeps later notifications away from these lambdas, which hold references to
    // the local counters.
    center.removeObservers(&owner);
}

TEST_F(MoleboxScreenTest, PhoneCompareRequestOpensTheCompareOnlyForThisPatientsImages) {
    MoleboxVC* box = openFromList();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(viewersFilled(box));
    // The first image is found by ssid 9001 and the second only by uuid, with ssid -1 in the
    // request. This covers both ways a phone can name an image.
    Image* first = moles.at(2)->imagesWithAllTypes().last();
    Image* second = moles.at(1)->imagesWithAllTypes().first();
    first->setSsid(9001);
    second->setUuid("SECOND-UUID");
    ASSERT_TRUE(context().save());

    ManagedObject* leftBefore = box->leftViewer()->currentImage();
    main()->handleNavigateToImageCompare(
        {{"image1_ssid", 9001}, {"image1_uuid", ""}, {"image2_ssid", 123456}, {"image2_uuid", ""}});
    QTest::qWait(50);
    EXPECT_FALSE(box->isCompareShown()) << "an unknown image does nothing";
    EXPECT_EQ(box->leftViewer()->currentImage(), leftBefore);

    main()->handleNavigateToImageCompare({{"image1_ssid", 9001},
                                          {"image1_uuid", ""},
                                          {"image2_ssid", -1},
                                          {"image2_uuid", "SECOND-UUID"}});
    ASSERT_TRUE(waitFor([&] { return box->isCompareShown(); }));
    EXPECT_EQ(box->leftViewer()->currentImage(), first);
    EXPECT_EQ(box->rightViewer()->currentImage(), second);
    EXPECT_TRUE(box->compareOverlay()->leftView()->hasPicture());
    click(box->compareOverlay()->closeButton());
    EXPECT_FALSE(box->isCompareShown());
}

TEST_F(MoleboxScreenTest, ACarouselItemDroppedOnAViewerIsShownThere) {
    // A real drag needs XTEST pointer events; without them the test is skipped.
    if (!XTestInput::shared().available()) {
        GTEST_SKIP() << "no XTEST on this display";
    }
    MoleboxVC* box = openFromList();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(viewersFilled(box));
    // The last carousel item and the controller's image at index 3 are taken as the same, the
    // fourth of the mole's images. That image is not in the left viewer yet.
    ImageViewItem* oldest = box->carousel()->items().last();
    ManagedObject* dragged = box->carousel()->controller().imageAt(3);
    ASSERT_NE(dragged, box->leftViewer()->currentImage());
    const QPoint from = oldest->mapToGlobal(oldest->rect().center());
    const QPoint to = box->leftViewer()->mapToGlobal(box->leftViewer()->rect().center());
    bool released = false;
    XTestInput::shared().dragWithPointer(&window(), from, to, released);
    // The drag helper sets released once it lets go of the pointer; the drop is checked only after
    // that.
    ASSERT_TRUE(waitFor([&] { return released; }, 10000));
    ASSERT_TRUE(waitFor([&] { return box->leftViewer()->currentImage() == dragged; }));
}

TEST_F(MoleboxScreenTest, ZoomKeepsTheScrollOffsetAndCloseAndLeaveReleaseTheScreen) {
    MoleboxVC* box = openFromList();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(viewersFilled(box));
    QScrollBar* bar = box->scrollArea()->verticalScrollBar();
    // The maximum must exceed 100, or setValue(100) would be clamped and the zoom check below
    // would prove nothing.
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(100);
    click(box->leftViewer()->zoomInButton());
    EXPECT_EQ(bar->value(), 100);

    // The phone's pictures reach this screen while it is open, and no longer once it is left.
    ServerSocketUtil* server = ServerSocketUtil::existingInstance();
    if (server != nullptr) {
        // While the molebox is open, the link server hands streamed pictures to a delegate.
        EXPECT_NE(server->streamImageDelegate(), nullptr);
    }
    // QPointer turns null once the molebox is destroyed, which shows that leaving through the
    // Patients menu really releases the screen.
    QPointer<MoleboxVC> guard(box);
    click(main()->menuButton("Patients"));
    ASSERT_TRUE(waitFor([&] { return guard.isNull(); }));
    if (server != nullptr) {
        EXPECT_EQ(server->streamImageDelegate(), nullptr);
    }
    // A refresh after leaving reaches no one.
    NotificationCenter::defaultCenter().post(notification::kLocalMolebox,
                                             {{"class", "Mole"}, {"object_ssid", 1}});
    QTest::qWait(20);
}

// ---- The demo practice and the phone ----

class MoleboxPlatformTest : public MoleboxWindowBase {
protected:
    // One demo platform serves the whole suite. It is started in SetUpTestSuite and stopped in
    // TearDownTestSuite.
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
        MoleboxWindowBase::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Every test starts from a running platform with no one signed in.
        SuiteDemoPlatform::expectRunningAndSignedOut();
    }

    void TearDown() override {
        // A phone still running from a failed test is killed and given up to three seconds to
        // exit. Allowing all phones is then switched off again so later tests see the default.
        if (phone.state() != QProcess::NotRunning) {
            phone.kill();
            phone.waitForFinished(3000);
        }
        ServerSocketUtil::setAllowAllPhones(false);
        MoleboxWindowBase::TearDown();
    }

    // Runs nevalo-phone with the steps against the desktop's link server.
    void startPhone(const QJsonArray& steps) {
        // The steps are written as {"steps": [...]} to a file in scriptDir, which the phone reads
        // via --script.
        QFile script(scriptDir.filePath("steps.json"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QJsonDocument(QJsonObject{{"steps", steps}}).toJson());
        script.close();
        // The phone connects to this desktop's link server port and names the signed-in doctor's
        // ssid and the platform user. Both the server and the doctor must exist before the process
        // starts.
        ServerSocketUtil* server = ServerSocketUtil::existingInstance();
        ASSERT_NE(server, nullptr);
        Doctor* doctor = desktop->app().currentDoctor(false);
        ASSERT_NE(doctor, nullptr);
        phone.setProgram(QStringLiteral(NEVALO_PHONE_PATH));
        phone.setArguments({"--host", "127.0.0.1", "--port", QString::number(server->port()),
                            "--script", script.fileName(), "--doctor-ssid",
                            QString::number(doctor->ssid()), "--user", platform->email, "--linger",
                            "1000"});
        phone.start();
        ASSERT_TRUE(phone.waitForStarted(5000));
    }

    // scriptDir holds the phone's script and files holds the pictures to upload. Both temporary
    // folders are deleted with the fixture.
    QTemporaryDir scriptDir;
    QTemporaryDir files;
    QProcess phone;
};

TEST_F(MoleboxPlatformTest, DemoPatientMoleboxUploadsComparesAndFollowsThePhone) {
    startUp();
    typeLogin(platform->email, platform->password);
    // The first sign-in to the platform may take up to three minutes before the main screen
    // appears.
    ASSERT_TRUE(waitFor([&] { return main() != nullptr; }, 180000));
    ASSERT_TRUE(waitFor([&] { return settled(); }));

    // Open a demo patient from the list with a click on its row.
    auto* list = qobject_cast<PatientListVC*>(main()->patientList());
    ASSERT_NE(list, nullptr);
    Doctor* doctor = desktop->app().currentDoctor(false);
    const QList<Patient*> patients =
        CoreDataFetches::fetchPatientsFromCoreData(context(), doctor, Permission::Own);
    ASSERT_FALSE(patients.isEmpty());
    list->reloadFromStore();
    // More than one row must be present, because the click goes to row 1 of the name column.
    ASSERT_TRUE(waitFor([&] { return list->model()->rowCount() > 1; }));
    const QModelIndex firstRow = list->model()->index(1, PatientListColumns::Name);
    QTest::mouseClick(list->table()->viewport(), Qt::LeftButton, {},
                      list->table()->visualRect(firstRow).center());
    ASSERT_TRUE(waitFor([&] { return molebox() != nullptr && settled(); }, 10000));
    MoleboxVC* box = molebox();
    Patient* patient = box->patient();
    ASSERT_NE(patient, nullptr);

    // The moles in the table and as markers; the default mole's images in the viewers (the
    // full-size pictures come from the platform).
    ASSERT_TRUE(waitFor([&] { return box->moleListVC()->moleTable()->count() >= 3; }, 30000));
    const int moleCount = box->moleListVC()->moleTable()->count();
    // The controller's mole list, the table and the map markers must all agree on the number of
    // moles.
    EXPECT_EQ(box->controller().moleList().size(), moleCount);
    EXPECT_TRUE(box->controller().autoFetched());
    EXPECT_EQ(markerCount(box), moleCount);
    ASSERT_NE(box->moleListVC()->selectedMole(), nullptr) << "a default mole";

    // Another mole with pictures, chosen in the table: its newest pictures fill the viewers
    // (the full-size pictures come from the platform).
    int row = -1;
    // Picks the first mole other than the selected one that has at least four images. The table
    // row and the controller's list are taken to share the same index.
    for (int i = 0; i < moleCount && row < 0; ++i) {
        Mole* mole = box->controller().moleList().at(i);
        if (mole != box->moleListVC()->selectedMole() && mole->imagesWithAllTypes().size() >= 4) {
            row = i;
        }
    }
    ASSERT_GE(row, 0) << "a demo mole with pictures";
    clickRow(box->moleListVC()->moleTable(), row);
    Mole* second = box->controller().moleList().at(row);
    ASSERT_TRUE(waitFor([&] { return box->moleListVC()->selectedMole() == second; }));
    ASSERT_TRUE(viewersFilled(box));
    EXPECT_EQ(selectedMarker(box), row);
    ASSERT_TRUE(mapSettled(box));
    saveScreenshot(&window(), shot("63-molebox-demo-patient"));

    // Upload two picture files as clinical images into today's checkup.
    const QStringList paths{files.filePath("one.png"), files.filePath("two.jpg")};
    // One landscape and one portrait picture are saved, written as PNG and JPEG according to their
    // file extensions.
    ASSERT_TRUE(tinted(QColor(200, 150, 120), 400, 300).save(paths.at(0)));
    ASSERT_TRUE(tinted(QColor(150, 200, 120), 300, 400).save(paths.at(1)));
    const int imagesBefore = int(second->imagesWithAllTypes().size());
    click(box->uploadButton());
    ASSERT_TRUE(waitFor([&] { return box->uploadPanel()->isVisible(); }));
    // The file chooser is replaced by a lambda that returns both paths, so no dialog opens.
    box->uploadPanel()->setFileChooser([&](QWidget*, const QString&) { return paths; });
    click(box->uploadPanel()->clinicalButton());
    // Done is pressed only after the panel has finished reading both files.
    ASSERT_TRUE(waitFor([&] {
        return !box->uploadPanel()->isReadingFiles() && box->uploadPanel()->images().count() == 2;
    }));
    click(box->uploadPanel()->doneButton());
    ASSERT_TRUE(waitFor([&] { return !box->uploadPanel()->isVisible(); }));
    EXPECT_EQ(second->imagesWithAllTypes().size(), imagesBefore + 2);
    Checkup* today = second->lastCheckupWithMicroImage();
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->date().date(), QDate::currentDate());
    EXPECT_EQ(box->carousel()->controller().count(), imagesBefore + 2);
    // The upload pass takes the checkup and its images to the platform.
    ASSERT_TRUE(waitFor(
        [&] {
            if (UploadPass::shared().inFlight() == 0) {
                UploadPass::shared().syncEntities();
            }
            for (Image* image : today->microImages()) {
                if (image->ssid() == -1) {
                    return false;
                }
            }
            return today->ssid() != -1;
        },
        60000));

    // "A|B" and a rotation.
    ASSERT_TRUE(box->compareButton()->isVisible());
    click(box->compareButton());
    ASSERT_TRUE(waitFor([&] { return box->isCompareShown(); }));
    turnSlider(box->compareOverlay()->leftSlider(), 30);
    EXPECT_EQ(box->compareOverlay()->leftLabel()->text(), "30 Degrees Rotated");
    click(box->compareOverlay()->closeButton());
    EXPECT_FALSE(box->isCompareShown());

    // The phone sends a new mole of this patient: the list reloads and selects it; then it
    // streams three camera frames and stops.
    ServerSocketUtil::setAllowAllPhones(true);
    // Builds a phone step that sends one stream message with a 640 by 480 picture described by a
    // seed. A different seed per frame gives a different picture.
    auto frameStep = [](int seed) {
        return QJsonObject{
            {"send",
             QJsonObject{{"socketDataType", "stream"},
                         {"image", QJsonObject{{"$picture", QJsonObject{{"width", 640},
                                                                        {"height", 480},
                                                                        {"seed", seed}}}}}}}};
    };
    auto wait = [](int ms) { return QJsonObject{{"wait", ms}}; };
    // The phone sends a new mole (ssid -1, its own uuid) owned by this patient and waits up to ten
    // seconds for one response. It then streams three frames with pauses between them and finally
    // stops the stream.
    startPhone({
        QJsonObject{{"send", QJsonObject{{"socketDataType", "object"},
                                         {"class", "Mole"},
                                         {"data", QJsonObject{{"ssid", -1},
                                                              {"uuid", "PHONE-MOLE-1"},
                                                              {"bodySite", "Left Forearm"},
                                                              {"tag", "P1"}}},
                                         {"owner_ssid", patient->ssid()},
                                         {"owner_uuid", patient->uuid()}}}},
        QJsonObject{
            {"waitFor",
             QJsonObject{{"socketDataType", "response"}, {"count", 1}, {"timeout", 10000}}}},
        wait(1500),
        frameStep(1),
        wait(700),
        frameStep(2),
        wait(700),
        frameStep(3),
        wait(1500),
        QJsonObject{{"send", QJsonObject{{"socketDataType", "streamStop"}}}},
    });
    // The phone's new mole must become the selected one. On failure, the phone's error output is
    // printed.
    ASSERT_TRUE(waitFor(
        [&] {
            Mole* selected = box->moleListVC()->selectedMole();
            return selected != nullptr && selected->uuid() == "PHONE-MOLE-1";
        },
        20000))
        << phone.readAllStandardError().toStdString();
    EXPECT_EQ(box->moleListVC()->moleTable()->count(), moleCount + 1);

    // The overlay must appear, show at least one frame and then hide after streamStop.
    LiveStreamOverlay* stream = box->streamOverlay();
    ASSERT_TRUE(waitFor([&] { return stream->isVisible(); }, 20000));
    ASSERT_TRUE(waitFor([&] { return stream->frameCount() >= 1; }, 10000));
    saveScreenshot(&window(), shot("64-molebox-live-stream"));
    EXPECT_FALSE(stream->frame().isNull());
    ASSERT_TRUE(waitFor([&] { return !stream->isVisible(); }, 20000)) << "the stream stopped";
    // Frames arriving while one is decoded replace each other: the first and the newest are
    // always shown, the middle one only when the machine keeps up.
    EXPECT_GE(stream->frameCount(), 2);
    EXPECT_LE(stream->frameCount(), 3);
    EXPECT_TRUE(stream->frame().isNull()) << "the overlay let its picture go";
    EXPECT_FALSE(box->uploadPanel()->isVisible());
}

} // namespace
} // namespace cutivo::testing
