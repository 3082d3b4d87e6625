// The molebox's mole list in a real window under the test display: clicks on the table, the
// buttons and the 3D body map go through the X server when it offers XTEST; screenshots go to
// the build folder.
#include "MoleListDriver.h"
#include "MoleListFixture.h"
#include "bodymap/qt/BodyMapResources.h"
#include "bodymap/qt/BodySiteNames.h"
#include "clinical/BodySiteLocator.h"
#include "clinical/DiagnosisTypeVocabulary.h"
#include "ui/MoleListVC.h"
#include "ui/bodymap/BMViewController.h"
#include "ui/bodymap/BMViewMac.h"
#include "ui/bodymap/BMViewSurface.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

namespace cutivo::test {
namespace {

using cutivo::testing::MoleListDriver;

// Same wait as the driver's, with a 20 second default.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000) {
    return MoleListDriver::waitUntil(condition, timeoutMs);
}

QString screenshotPath(const QString& name) {
    QDir().mkpath(QStringLiteral(CUTIVO_SCREENSHOT_DIR));
    const qreal ratio = qApp->devicePixelRatio();
    const QString suffix = ratio > 1.0 ? QStringLiteral("@%1x").arg(ratio) : QString();
    return QStringLiteral(CUTIVO_SCREENSHOT_DIR "/molelist_%1%2.png").arg(name, suffix);
}

class MoleListWindowTest : public ::testing::Test, public MoleListFixture {
protected:
    void SetUp() override {
        // The mesh is used only to place moles on the body's surface and to find a spot to click.
        model = std::make_unique<BMMeshModel>(BodyMapResources::createModel(1));
        chest = addSurfaceMole("Chest", "Chest", -0.05f, 0.62f, 120);
        arm = addSurfaceMole("Left Upper Arm", "Arm", 0.06f, 0.55f, 260);
        neck = addSurfaceMole("Neck", "Head", 0.0f, 0.72f, 180);
        // The arm's checkup has a follow-up diagnosis; the chest's has a pending one, which gives
        // the single row the first test expects in the pending table.
        Checkup* checkup = Checkup::checkupWithDate(day(2), arm, context());
        addImage(checkup, Image::Dermoscopic, day(2));
        addDiagnosis(checkup, DiagnosisTypeVocabulary::FollowUp, day(3));
        Checkup* pending = Checkup::checkupWithDate(day(6), chest, context());
        addImage(pending, Image::Clinical, day(6));
        addDiagnosis(pending, Diagnosis::Pending, day(6, 14));
        // Saved before the list is built, so storedMoles fetches all three moles.
        ASSERT_TRUE(context().save());

        // The whole window on the test display, whatever the scale.
        const int screenHeight = QGuiApplication::primaryScreen()->availableGeometry().height();
        // The height is capped to the available screen minus 4 so the whole window shows; a 800
        // pixel screen gives 796.
        window.resize(420, qMin(940, screenHeight - 4));
        window.move(0, 0);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Parented to the window, which deletes the list with it.
        list = new MoleListVC(context(), patient, kDoctorSsid, hooks(), &window);
        list->setDelegate(&delegate);
        layout->addWidget(list);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        list->setMoleList(storedMoles());
        ASSERT_NE(list->bodyMap(), nullptr);
        // Without OpenGL there is no surface, and the test stops here.
        ASSERT_NE(list->bodyMap()->surface(), nullptr) << "the 3D view needs OpenGL";
        ASSERT_TRUE(settle());
    }

    // Swaps the fixture's fixed site for the real locator, so an added mole gets its site from
    // where it sits on the body.
    MoleListController::Hooks hooks() {
        MoleListController::Hooks h = MoleListFixture::hooks();
        h.updateBodySite = [](Mole& mole) { return BodySiteLocator::updateMoleBodySite(mole); };
        return h;
    }

    Mole* addSurfaceMole(const QString& site, const QString& main, float x, float y, double at2D) {
        // A ray cast along -z through (x, y) from in front of the model; the hit's point and
        // normal become the mole's 3D marker.
        const BMRayHit hit = model->getIntersectionWithRay({x, y, 5.0f}, {x, y, -5.0f});
        EXPECT_TRUE(hit.success);
        Mole* mole = addMole(site, main, at2D);
        mole->updateWithMarker({hit.point.x, hit.point.y, hit.point.z, hit.normal.x, hit.normal.y,
                                hit.normal.z, at2D, 300});
        return mole;
    }

    BMViewMac* view() const { return list->bodyMap(); }

    bool settle() { return driver().settle(); }
    // A fresh driver each call is cheap: it holds only the list pointer.
    MoleListDriver driver() { return MoleListDriver(list); }

    std::unique_ptr<BMMeshModel> model;
    Mole* chest = nullptr;
    Mole* arm = nullptr;
    Mole* neck = nullptr;
    QWidget window;
    MoleListVC* list = nullptr;
};

TEST_F(MoleListWindowTest, ClickingARowSelectsTheMoleAndItsMarker) {
    QListWidget* table = list->moleTable();
    ASSERT_EQ(table->count(), 3);
    EXPECT_TRUE(list->pendingTable()->isVisible());
    EXPECT_EQ(list->pendingTable()->count(), 1);
    EXPECT_FALSE(list->relocateButton()->isEnabled());

    // The row of a mole is its index in the list's mole order; the table, the markers and the
    // controller rows all share that index.
    const int row = int(list->moleList().indexOf(arm));
    table->scrollToItem(table->item(row));
    // Items are painted in the viewport, so the item rectangle is in the viewport's coordinates.
    MoleListDriver::click(table->viewport(), table->visualItemRect(table->item(row)).center());
    ASSERT_TRUE(waitFor([&] { return list->selectedMole() == arm; }));
    EXPECT_EQ(delegate.selected, QList<Mole*>({arm}));
    EXPECT_EQ(view()->controller()->selectedMarkerIndex(), row);
    EXPECT_TRUE(list->relocateButton()->isEnabled());
    ASSERT_TRUE(settle());
    ASSERT_TRUE(window.grab().save(screenshotPath("selected")));

    // "All" shows the whole torso again; a click on another mole's marker selects its row.
    MoleListDriver::click(list->filterButton(MoleListController::kAllRegions));
    EXPECT_TRUE(list->filterButton(MoleListController::kAllRegions)->isChecked());
    ASSERT_TRUE(settle());
    const int neckRow = int(list->moleList().indexOf(neck));
    // Clicks the surface where the neck marker's 3D position projects.
    driver().clickBody(list->controller().markerForIndex(neckRow).position);
    ASSERT_TRUE(waitFor([&] { return list->selectedMole() == neck; }));
    EXPECT_TRUE(list->controller().rows()[neckRow].selected);

    // A pending case selects its mole.
    MoleListDriver::click(
        list->pendingTable()->viewport(),
        list->pendingTable()->visualItemRect(list->pendingTable()->item(0)).center());
    ASSERT_TRUE(waitFor([&] { return list->selectedMole() == chest; }));
}

// Add Mole enlarges the map to more than three quarters of the window before the body is clicked.
TEST_F(MoleListWindowTest, AddingAMoleByClickingTheBody) {
    MoleListDriver::click(list->addMoleButton());
    EXPECT_FALSE(list->addMoleButton()->isVisible()) << "Confirm Mole waits for a marker";
    EXPECT_EQ(list->backButton()->text(), "Cancel");
    EXPECT_FALSE(list->moleTable()->isVisible()) << "the map takes the list's room";
    ASSERT_TRUE(waitFor([&] { return view()->height() > window.height() * 3 / 4; }));
    ASSERT_TRUE(settle());

    // Aims between the chest and arm moles, on the body; the added mole must land within 0.03 of
    // this point.
    const BMRayHit target =
        model->getIntersectionWithRay({0.03f, 0.58f, 5.0f}, {0.03f, 0.58f, -5.0f});
    ASSERT_TRUE(target.success);
    driver().clickBody(target.point);
    ASSERT_TRUE(waitFor([&] { return list->addMoleButton()->isVisible(); }));
    EXPECT_EQ(list->addMoleButton()->text(), "Confirm Mole");
    ASSERT_TRUE(list->controller().addedMarker().has_value());
    ASSERT_TRUE(settle());
    ASSERT_TRUE(window.grab().save(screenshotPath("add_mole")));

    // Confirming adds a fourth mole, selects it, posts it once and returns the list to its normal
    // layout.
    MoleListDriver::click(list->addMoleButton());
    ASSERT_TRUE(waitFor([&] { return list->moleList().size() == 4; }));
    Mole* added = list->selectedMole();
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(QList<Mole*>({chest, arm, neck}).contains(added));
    EXPECT_LT(glm::distance(glm::vec3(added->x3d(), added->y3d(), added->z3d()), target.point),
              0.03f);
    EXPECT_EQ(added->facing(), 0);
    const BodySite site = BodySiteLocator::bodySiteForMole(*added);
    ASSERT_NE(site.bodySite(), BodySite::kNoSite) << "the click was on the body";
    EXPECT_EQ(added->bodySite(), BodySiteNames::localizedDescription(site));
    EXPECT_FALSE(added->bodySite().isEmpty());
    EXPECT_EQ(postMoleCalls, 1);
    EXPECT_EQ(list->addMoleButton()->text(), "Add Mole");
    EXPECT_TRUE(list->moleTable()->isVisible());
    EXPECT_EQ(list->moleTable()->count(), 4);
    EXPECT_EQ(view()->controller()->numberOfMarkers(), 4);
}

// No keeps all three moles; Yes deletes the neck, syncs once and drops its marker.
TEST_F(MoleListWindowTest, DeleteAsksAndOnlyYesRemoves) {
    list->setSelectedMole(neck);
    ASSERT_NO_FATAL_FAILURE(driver().answerDelete("deleteNo"));
    EXPECT_EQ(list->moleTable()->count(), 3);
    EXPECT_FALSE(neck->objectDeleted());

    ASSERT_NO_FATAL_FAILURE(driver().answerDelete("deleteYes"));
    EXPECT_EQ(list->moleTable()->count(), 2);
    EXPECT_TRUE(neck->objectDeleted());
    EXPECT_EQ(syncCalls, 1);
    EXPECT_EQ(view()->controller()->numberOfMarkers(), 2);
}

// In add mode Back only cancels and the delegate hears nothing. At normal size Back reaches the
// delegate, and the list no longer has a body map.
TEST_F(MoleListWindowTest, BackLeavesOnlyAtNormalSize) {
    MoleListDriver::click(list->addMoleButton());
    MoleListDriver::click(list->backButton()); // Cancel
    EXPECT_EQ(delegate.backs, 0);
    EXPECT_NE(list->bodyMap(), nullptr);
    EXPECT_TRUE(list->moleTable()->isVisible());
    MoleListDriver::click(list->backButton());
    EXPECT_EQ(delegate.backs, 1);
    EXPECT_EQ(list->bodyMap(), nullptr);
}

} // namespace
} // namespace cutivo::test
