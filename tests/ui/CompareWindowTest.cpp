// The body-part compare screen against the reference platform's demo practice: its generated
// back photographs carry the true position of every mole, written by the platform beside its data.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <cmath>

#include "../sync/PlatformFixture.h"
#include "GuiTestSupport.h"
#include "XTestInput.h"
#include "model/CoreDataFetches.h"
#include "model/entities/BodyPartImage.h"
#include "sync/PullSync.h"
#include "ui/BodyPartImageCompareVC.h"
#include "ui/BodyPartImageViewerVC.h"
#include "ui/BusyIndicator.h"
#include "ui/CircleView.h"
#include "ui/ImageCarouselVC.h"
#include "ui/ImageViewItem.h"
#include "ui/MoleMatchCell.h"
#include "ui/MoleMatchFloatingView.h"
#include "ui/RecordPicture.h"
#include "ui/ScreenNavigator.h"

namespace cutivo {
namespace {

using test::Outcome;

// Returns the screenshot name with an @<ratio>x suffix on high-density displays, so a ratio of 2
// gives "compare-empty@2x" and a ratio of 1 leaves the name as it is.
QString shot(const QString& name) {
    const qreal ratio = qApp->devicePixelRatio();
    return ratio > 1.0 ? QStringLiteral("%1@%2x").arg(name).arg(ratio) : name;
}

// Counts what a navigation stack would be asked to do.
class CountingNavigator : public ScreenNavigator {
public:
    // Every navigation request is a no-op except a pop, which is counted; the screen is never
    // removed or deleted by this navigator, so it stays usable after its back button is clicked.
    void pushViewControllerInMain(QWidget*, bool) override {}
    void popCurrentVCAnimated(bool) override { ++pops; }
    void popToRootVC(bool) override {}
    void openMolebox(Patient*) override {}
    void openBodyPartSelection(Patient*) override {}
    void openBodyPartCompare(Patient*, const BodySite&) override {}
    int pops = 0;
};

// One generated mole in pixels of both photographs.
struct TrueMole {
    // Position of the mole in the earlier photograph, in that photograph's pixels.
    QPointF earlier;
    QPointF later;
    // False marks a mole that only the later photograph shows, which the test treats as the new
    // mole.
    bool inEarlier = true;
    bool inLater = true;
};

// File paths of the two generated photographs and every mole they contain; only the last path
// segment of each path is compared with stored images.
struct Truth {
    QString earlier;
    QString later;
    QList<TrueMole> moles;
};

// A missing or unreadable truth file gives an empty Truth, which the test rejects through its
// empty mole list.
Truth readTruth(const QString& folder) {
    QFile file(QDir(folder).filePath("demo-truth.json"));
    Truth truth;
    if (!file.open(QIODevice::ReadOnly)) {
        return truth;
    }
    // Malformed JSON yields an empty object, so every field below falls back to empty strings and
    // no moles.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    truth.earlier = root.value("earlier").toString();
    truth.later = root.value("later").toString();
    // A missing or short coordinate array reads as 0, so such a point becomes (0, 0).
    auto point = [](const QJsonValue& value) {
        const QJsonArray xy = value.toArray();
        return QPointF(xy.at(0).toDouble(), xy.at(1).toDouble());
    };
    for (const QJsonValue& value : root.value("moles").toArray()) {
        const QJsonObject mole = value.toObject();
        // A mole object without the inEarlier or inLater key reads false here, not the struct's
        // default of true.
        truth.moles.append({point(mole.value("earlier")), point(mole.value("later")),
                            mole.value("inEarlier").toBool(), mole.value("inLater").toBool()});
    }
    return truth;
}

// The centre of a mark in its photograph's pixels.
QPointF markInPhotograph(const CircleView* circle, const BodyPartImageViewerVC* viewer,
                         QSizeF photograph) {
    // The circle's geometry is in its parent's coordinates, and both axes are scaled by the width
    // ratio alone; for a 2840-pixel-wide photograph in a 710-pixel viewer the scale is 4, so a
    // centre at (100, 50) maps to (400, 200).
    const QPointF centre = QRectF(circle->geometry()).center();
    const double scale = photograph.width() / viewer->width();
    return centre * scale;
}

class CompareWindowTest : public test::PlatformTest {
protected:
    // Both skips return before PlatformTest::SetUp, so no platform state is prepared for a skipped
    // test.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs the display of scripts/with-test-services.sh";
        }
        if (!testing::XTestInput::shared().available()) {
            GTEST_SKIP() << "needs the XTEST extension";
        }
        PlatformTest::SetUp();
    }

    // The demo patient whose back photographs the truth describes, with them pulled.
    Patient* patientWithTruth(const Truth& truth) {
        // Pulls the patient list, then each fetched patient's images, and returns the first
        // patient owning an image whose full-size path ends in the earlier photograph's file name;
        // nullptr if none does. Failed pulls are only expected, not asserted, so the search goes
        // on.
        Outcome patients;
        PullSync::getFromServerUsersWithRole(PullSync::kPatientRole, patients.completion());
        EXPECT_TRUE(patients.wait());
        for (Patient* patient :
             CoreDataFetches::fetchPatientsFromCoreData(context(), session->currentDoctor(), 2)) {
            Outcome photographs;
            PullSync::getFromServerBodyPartImagesForPatient(patient, photographs.completion());
            EXPECT_TRUE(photographs.wait());
            for (BodyPartImage* image : CoreDataFetches::fetchBodyPartImages(context(), patient)) {
                if (RecordPicture::fullSizePath(image).endsWith(truth.earlier.section('/', -1))) {
                    return patient;
                }
            }
        }
        return nullptr;
    }
};

TEST_F(CompareWindowTest, DroppedDemoPhotographsAreMatchedWithMarksOnTheTrueMoles) {
    const Truth truth = readTruth(shared->dataPath());
    // Checked before login so a missing truth file stops the test before any server work.
    ASSERT_FALSE(truth.moles.isEmpty()) << "the demo writes its truth";
    login();
    Patient* patient = patientWithTruth(truth);
    ASSERT_NE(patient, nullptr);
    session->setCurrentPatient(patient);

    CountingNavigator navigator;
    // The back-view torso button (tag 202) is where the demo files its total-body pair.
    const BodySite back = BodySite::determineBodySiteWithTag(202);
    // Owned by the test and deleted explicitly near the end.
    auto* screen = new BodyPartImageCompareVC(patient, back, &navigator);
    // Frameless, fixed size and placed at the origin so the global points used for the pointer
    // drags below land on predictable widgets.
    screen->setWindowFlag(Qt::FramelessWindowHint);
    screen->resize(1420, 900);
    screen->move(0, 0);
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    ImageCarouselVC* carousel = screen->imageCarousel();
    // Both photographs of the pair must be listed before the drags can pick items 0 and 1.
    ASSERT_TRUE(testing::waitFor([&] { return carousel->items().size() == 2; }));
    testing::saveScreenshot(screen, shot("compare-empty"));

    // Newest first: the later photograph leads the carousel; it goes right, the earlier left.
    BodyPartImageViewerVC* left = screen->leftImageViewer();
    BodyPartImageViewerVC* right = screen->rightImageViewer();
    const struct {
        int item;
        BodyPartImageViewerVC* viewer;
    } drops[] = {{1, left}, {0, right}};
    for (const auto& drop : drops) {
        ImageViewItem* item = carousel->items().at(drop.item);
        // The grab point is 20 pixels above the item's centre and the drop point 150 pixels down
        // the viewer's horizontal middle.
        const QPoint from = item->mapToGlobal(item->rect().center() - QPoint(0, 20));
        const QPoint to = drop.viewer->mapToGlobal(QPoint(drop.viewer->width() / 2, 150));
        bool released = false;
        testing::XTestInput::shared().dragWithPointer(screen, from, to, released);
        // A drop only counts once the pointer has been released and the viewer holds a body-part
        // image, waited for up to 15 seconds.
        ASSERT_TRUE(
            testing::waitFor([&] { return released && drop.viewer->bodyPartImage(); }, 15000));
    }
    ASSERT_TRUE(testing::waitFor(
        [&] {
            return !left->nsImageOfBodyPartImage().isNull() &&
                   !right->nsImageOfBodyPartImage().isNull();
        },
        30000))
        << "both full-size photographs arrive";
    EXPECT_TRUE(RecordPicture::fullSizePath(left->bodyPartImage())
                    .endsWith(truth.earlier.section('/', -1)));
    // The left photograph's size is used to scale the marks of both viewers.
    const QSizeF photograph = left->nsImageOfBodyPartImage().size();
    testing::saveScreenshot(screen, shot("compare-dropped"));

    // The run: the window keeps turning its event loop and shows its progress meanwhile.
    int ticks = 0;
    bool progressSeen = false;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        ++ticks;
        progressSeen = progressSeen || screen->progressIndicator()->isAnimating();
    });
    bool finished = false;
    QObject::connect(screen, &BodyPartImageCompareVC::moleMatchFinished, [&] { finished = true; });
    QTest::mouseClick(screen->moleMatchButton(), Qt::LeftButton);
    // Started after the click, so ticks count only time spent waiting for the run; isRunning is
    // checked immediately, so the run must have begun within the click.
    heartbeat.start(10);
    EXPECT_TRUE(screen->controller().isRunning());
    EXPECT_FALSE(screen->moleMatchButton()->isVisible());
    ASSERT_TRUE(testing::waitFor([&] { return finished; }, 120000));
    heartbeat.stop();
    EXPECT_GE(ticks, 3) << "the window answered while the engine ran";
    EXPECT_TRUE(progressSeen);
    EXPECT_TRUE(screen->moleMatchButton()->isVisible());
    EXPECT_FALSE(screen->progressIndicator()->isVisible());

    const auto& pairs = screen->controller().pairs();
    // At least 20 pairs are required; slider and table start at half of them, so 25 pairs give 12
    // rows by integer division, while both viewers draw a mark for every pair.
    ASSERT_GE(pairs.size(), 20u);
    EXPECT_EQ(screen->molesSlider()->value(), int(pairs.size()) / 2);
    EXPECT_EQ(screen->tableView()->rowCount(), int(pairs.size()) / 2);
    EXPECT_EQ(left->circleViews().size(), int(pairs.size()));
    EXPECT_EQ(right->circleViews().size(), int(pairs.size()));

    // Every mark of a mole seen on both dates sits on the same true mole in both photographs.
    constexpr double kPixels = 4.0; // in the photographs' pixels
    int onTruth = 0;
    int seenOnBoth = 0;
    const TrueMole* newMole = nullptr;
    // If several moles are missing from the earlier photograph, the last one listed is the one
    // checked.
    for (const TrueMole& mole : truth.moles) {
        if (!mole.inEarlier) {
            newMole = &mole;
        }
    }
    ASSERT_NE(newMole, nullptr);
    int newMarks = 0;
    // Mark i in each viewer belongs to pair i, so the left and right marks of one index form a
    // single matched pair.
    for (int i = 0; i < int(pairs.size()); ++i) {
        const QPointF l = markInPhotograph(left->circleViewAtIndex(i), left, photograph);
        const QPointF r = markInPhotograph(right->circleViewAtIndex(i), right, photograph);
        // A right mark on the new mole must belong to a pair of kind New, drawn dashed on the left
        // and in the New colour on the right.
        if (QLineF(r, newMole->later).length() < kPixels) {
            ++newMarks;
            EXPECT_EQ(pairs[i].kind, MolePairKind::New);
            EXPECT_TRUE(left->circleViewAtIndex(i)->isDashed()) << "only predicted on the left";
            EXPECT_EQ(right->circleViewAtIndex(i)->markColor(),
                      BodyPartImageCompareVC::kindColour(MolePairKind::New));
        }
        if (!pairs[i].seenOnBoth()) {
            continue;
        }
        ++seenOnBoth;
        // Both marks must sit on the same true mole, in its earlier and later positions
        // respectively.
        for (const TrueMole& mole : truth.moles) {
            if (QLineF(l, mole.earlier).length() < kPixels &&
                QLineF(r, mole.later).length() < kPixels) {
                ++onTruth;
                break;
            }
        }
    }
    EXPECT_EQ(newMarks, 1) << "the one new mole is marked new";
    ASSERT_GT(seenOnBoth, 0);
    // At least 90 percent by integer arithmetic: 25 pairs seen on both dates need 25 * 9 / 10 = 22
    // on the truth.
    EXPECT_GE(onTruth, seenOnBoth * 9 / 10) << onTruth << " of " << seenOnBoth;

    // All pairs shown, then a mark clicked on the right photograph selects its left partner.
    screen->molesSlider()->setValue(screen->molesSlider()->maximum());
    EXPECT_EQ(screen->tableView()->rowCount(), int(pairs.size()));
    // Crop widgets are filled in asynchronously, so the last row having its widget shows every row
    // has one.
    EXPECT_TRUE(testing::waitFor([&] {
        return screen->tableView()->cellWidget(int(pairs.size()) - 1, 0) != nullptr;
    })) << "every row gets its crops";
    // Index 1 rather than 0 so the check that mark 0 stays unselected tells the chosen pair apart
    // from a default selection.
    const int chosen = 1;
    CircleView* clicked = right->circleViewAtIndex(chosen);
    ASSERT_TRUE(clicked->isVisible());
    QTest::mouseClick(clicked, Qt::LeftButton, {}, clicked->rect().center());
    EXPECT_TRUE(left->circleViewAtIndex(chosen)->selectedState());
    EXPECT_TRUE(clicked->selectedState());
    EXPECT_FALSE(left->circleViewAtIndex(0)->selectedState());
    // With every pair shown and no filter, the selected row equals the pair index.
    EXPECT_EQ(screen->controller().masterSelectedRow(), chosen);
    auto* cell = qobject_cast<MoleMatchCell*>(screen->tableView()->cellWidget(chosen, 0));
    ASSERT_NE(cell, nullptr);
    // The table highlight may trail the click, so it gets up to two seconds.
    EXPECT_TRUE(testing::waitFor([&] { return cell->isHighlighted(); }, 2000));
    EXPECT_TRUE(screen->floatingView()->isVisible());
    testing::saveScreenshot(screen, shot("compare-after-match"));
    QTest::mouseClick(screen->floatingView()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(screen->floatingView()->isVisible());

    // Only the moles the engine calls new under the filter, each with its row; the generated
    // new mole is among them.
    const auto newPairs = std::count_if(pairs.begin(), pairs.end(), [](const auto& pair) {
        return pair.kind == MolePairKind::New;
    });
    // Filter index 1 keeps only pairs of kind New; pairIndexForRow maps each remaining row back to
    // its index in pairs.
    screen->filterBox()->setCurrentIndex(1);
    ASSERT_EQ(screen->tableView()->rowCount(), int(newPairs));
    for (int row = 0; row < int(newPairs); ++row) {
        EXPECT_EQ(pairs[screen->controller().pairIndexForRow(row)].kind, MolePairKind::New);
    }
    testing::saveScreenshot(screen, shot("compare-new-moles"));

    ASSERT_TRUE(testing::waitFor([&] { return screen->cropsCached(); }));
    EXPECT_EQ(screen->leftCroppedImages().size(), int(pairs.size()));
    EXPECT_EQ(screen->rightCroppedImages().size(), int(pairs.size()));

    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    // The back button asks the navigator to pop exactly once.
    EXPECT_EQ(navigator.pops, 1);

    // A second run starts afresh; the screen closed before it ends lets its result go.
    screen->filterBox()->setCurrentIndex(0);
    QTest::mouseClick(screen->moleMatchButton(), Qt::LeftButton);
    EXPECT_TRUE(screen->controller().isRunning());
    // The earlier marks are already gone while the run is still going.
    EXPECT_TRUE(left->circleViews().isEmpty()) << "the previous marks are cleared first";
    delete screen;
    // Waits for the pool's work to finish so no task outlives the test.
    QThreadPool::globalInstance()->waitForDone(120000);
    // The condition never holds, so this turns the event loop for the whole 200 ms, letting
    // anything the finished run queued be handled after the screen is gone.
    testing::waitFor([] { return false; }, 200);
}

} // namespace
} // namespace cutivo
