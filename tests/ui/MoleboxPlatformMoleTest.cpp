// The molebox of a demo patient against the reference platform, driven with real pointer input:
// a mole added on the 3D body, moved and deleted reaches the platform after each upload pass,
// and the diagnosis editor's first focus brings the doctor's note templates.
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QUrl>

#include <glm/geometric.hpp>

#include <optional>

#include "../platform/PlatformClient.h"
#include "../support/DemoPlatform.h"
#include "GuiTestSupport.h"
#include "MoleListDriver.h"
#include "MoleboxWindowFixture.h"
#include "SuiteDemoPlatform.h"
#include "XTestInput.h"
#include "bodymap/qt/BodySiteNames.h"
#include "clinical/BodySiteLocator.h"
#include "model/entities/DiagnosisTemplate.h"
#include "model/entities/Doctor.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "sync/UploadPass.h"
#include "ui/MakeDiagnosisVC.h"
#include "ui/PatientListColumns.h"
#include "ui/PatientListModel.h"
#include "ui/PatientListTable.h"
#include "ui/PatientListVC.h"

namespace cutivo::testing {
namespace {

using RestClient = platform::testing::PlatformClient;

constexpr int kPlatformMs = 60000;
constexpr const char* kTemplatesPath = "/settings/v1/templates";

QString resultOf(const QJsonObject& answer) {
    return answer.value("response").toObject().value("result").toString();
}

class MoleboxPlatformMoleTest : public MoleboxWindowBase {
protected:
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
        SuiteDemoPlatform::expectRunningAndSignedOut();
        if (!XTestInput::shared().available()) {
            GTEST_SKIP() << "no XTEST on this display";
        }
        rest = std::make_unique<RestClient>(QUrl(platform->baseUrl).port());
        const QJsonObject login = rest->login(platform->email, platform->password);
        ASSERT_EQ(resultOf(login), "success")
            << platform->baseUrl.toStdString() << " "
            << QJsonDocument(login).toJson(QJsonDocument::Compact).toStdString();
    }

    // Signs in as the demo doctor and opens the patient's molebox with a click on the row.
    MoleboxVC* openMolebox(const QString& firstName) {
        startUp();
        typeLogin(platform->email, platform->password);
        EXPECT_TRUE(waitFor([&] { return main() != nullptr; }, 180000));
        if (main() == nullptr || !waitFor([&] { return settled(); })) {
            return nullptr;
        }
        auto* list = qobject_cast<PatientListVC*>(main()->patientList());
        list->reloadFromStore();
        QModelIndex cell;
        EXPECT_TRUE(waitFor(
            [&] {
                for (int row = 1; row < list->model()->rowCount() && !cell.isValid(); ++row) {
                    const QModelIndex name = list->model()->index(row, PatientListColumns::Name);
                    cell = name.data().toString().startsWith(firstName) ? name : QModelIndex();
                }
                return cell.isValid();
            },
            30000))
            << firstName.toStdString() << " in the patient list";
        if (!cell.isValid()) {
            return nullptr;
        }
        list->table()->scrollTo(cell);
        MoleListDriver::click(list->table()->viewport(), list->table()->visualRect(cell).center());
        EXPECT_TRUE(waitFor([&] { return molebox() != nullptr && settled(); }, 20000));
        MoleboxVC* box = molebox();
        if (box == nullptr) {
            return nullptr;
        }
        EXPECT_EQ(box->patient()->firstName(), firstName);
        // The platform's moles of the patient are in the table.
        EXPECT_TRUE(
            waitFor([&] { return box->moleListVC()->moleTable()->count() >= 3; }, kPlatformMs));
        return box;
    }

    // The patient's mole as the platform lists it (deleted ones too), asked over its REST API.
    std::optional<QJsonObject> platformMole(qint64 patientSsid, qint64 ssid) {
        const QJsonObject answer =
            rest->get("/archive/mole", {{"patient_id", std::to_string(patientSsid)},
                                        {"last_date", RestClient::lastDate(0)}});
        EXPECT_EQ(resultOf(answer), "success");
        for (const QJsonValue& value : answer.value("object").toArray()) {
            if (value.toObject().value("ssid").toInteger() == ssid) {
                return value.toObject();
            }
        }
        return std::nullopt;
    }

    // Runs upload passes, as the program's timer does, until the condition holds.
    static bool afterUploadPasses(const std::function<bool()>& condition) {
        return waitFor(
            [&] {
                if (UploadPass::shared().inFlight() == 0) {
                    if (condition()) {
                        return true;
                    }
                    UploadPass::shared().syncEntities();
                }
                return false;
            },
            kPlatformMs);
    }

    // The body point under a ray along the view axis through (x, y) of the model.
    static glm::vec3 bodyPoint(MoleboxVC* box, float x, float y) {
        const BMRayHit hit =
            box->moleListVC()->bodyMap()->controller()->model().getIntersectionWithRay(
                {x, y, 5.0f}, {x, y, -5.0f});
        EXPECT_TRUE(hit.success) << x << ", " << y;
        return hit.point;
    }

    // A point of the front of the body that shows well inside the map, at least `away` from
    // `from`; one on another colour-map site than the mole's when the map shows one.
    static std::optional<glm::vec3> pointAwayFrom(MoleboxVC* box, const Mole& mole,
                                                  const glm::vec3& from, float away) {
        MoleListDriver driver(box->moleListVC());
        const BMMeshModel& model = box->moleListVC()->bodyMap()->controller()->model();
        const QRect inside =
            box->moleListVC()->bodyMap()->surface()->rect().adjusted(20, 20, -20, -20);
        std::optional<glm::vec3> sameSite;
        for (float y = 0.30f; y < 0.76f; y += 0.01f) {
            for (float x = -0.12f; x < 0.13f; x += 0.01f) {
                const BMRayHit hit = model.getIntersectionWithRay({x, y, 5.0f}, {x, y, -5.0f});
                if (!hit.success || glm::distance(hit.point, from) < away ||
                    !inside.contains(driver.surfacePointOf(hit.point))) {
                    continue;
                }
                const BMMarker marker = model.convert3Dto2DForMarker(
                    BMMarker{hit.point, hit.normal, glm::vec3(0.0f), 1.0f, BMMarker::kSelected});
                const BodySite site = BodySiteLocator::bodySiteForLocation(
                    QPointF(marker.position2D.x, marker.position2D.y), mole);
                if (site.bodySite() == BodySite::kNoSite) {
                    continue;
                }
                if (BodySiteNames::localizedDescription(site) != mole.bodySite()) {
                    return hit.point;
                }
                sameSite = sameSite.value_or(hit.point);
            }
        }
        return sameSite;
    }

    // Clicks the body in the enlarged map and waits for the placed marker there.
    void placeMarker(MoleboxVC* box, const glm::vec3& point) {
        MoleListVC* list = box->moleListVC();
        MoleListDriver driver(list);
        ASSERT_TRUE(driver.settle());
        const QPoint at = driver.surfacePointOf(point);
        ASSERT_TRUE(list->bodyMap()->surface()->rect().contains(at))
            << "the point shows in the map: " << at.x() << ", " << at.y();
        driver.clickBody(point);
        ASSERT_TRUE(waitFor([&] { return list->controller().addedMarker().has_value(); }));
        EXPECT_LT(glm::distance(list->controller().addedMarker()->position, point), 0.03f);
    }

    // The platform's copy of the mole carries its position, and the site the colour map gives
    // at that position.
    static void expectSamePlacement(const QJsonObject& wire, const Mole& mole) {
        EXPECT_FALSE(wire.value("is_deleted").toBool());
        EXPECT_EQ(wire.value("facing").toInt(-1), mole.facing());
        EXPECT_NEAR(wire.value("x").toDouble(), mole.locationX(), 1e-6);
        EXPECT_NEAR(wire.value("y").toDouble(), mole.locationY(), 1e-6);
        EXPECT_NEAR(wire.value("x3d").toDouble(), mole.x3d(), 1e-6);
        EXPECT_NEAR(wire.value("y3d").toDouble(), mole.y3d(), 1e-6);
        EXPECT_NEAR(wire.value("z3d").toDouble(), mole.z3d(), 1e-6);
        const BodySite site = BodySiteLocator::bodySiteForLocation(
            QPointF(wire.value("x").toDouble(), wire.value("y").toDouble()), mole);
        ASSERT_NE(site.bodySite(), BodySite::kNoSite) << "the click was on the body";
        EXPECT_EQ(wire.value("body_site").toString(), BodySiteNames::localizedDescription(site));
        EXPECT_EQ(wire.value("body_site_main").toString(),
                  QString::fromStdString(site.bodySiteMain()));
    }

    std::unique_ptr<RestClient> rest;
};

TEST_F(MoleboxPlatformMoleTest, AMoleAddedMovedAndDeletedOnTheBodyReachesThePlatform) {
    MoleboxVC* box = openMolebox("Marcus");
    ASSERT_NE(box, nullptr);
    const qint64 patientSsid = box->patient()->ssid();
    ASSERT_GT(patientSsid, 0);
    MoleListVC* list = box->moleListVC();
    ASSERT_NE(list->bodyMap(), nullptr);
    ASSERT_NE(list->bodyMap()->surface(), nullptr) << "the 3D view needs OpenGL";
    MoleListDriver driver(list);
    const int moleCount = list->moleTable()->count();

    // Add: the first press enlarges the map; a click on the body places the marker, "Confirm
    // Mole" makes the mole.
    MoleListDriver::click(list->addMoleButton());
    ASSERT_TRUE(
        waitFor([&] { return list->controller().mode() == MoleListController::Mode::Adding; }));
    EXPECT_FALSE(list->addMoleButton()->isVisible()) << "Confirm Mole waits for a marker";
    const glm::vec3 chest = bodyPoint(box, 0.03f, 0.58f);
    ASSERT_NO_FATAL_FAILURE(placeMarker(box, chest));
    ASSERT_TRUE(waitFor([&] { return list->addMoleButton()->isVisible(); }));
    EXPECT_EQ(list->addMoleButton()->text(), "Confirm Mole");
    ASSERT_TRUE(driver.settle());
    saveScreenshot(&window(), "65-molebox-demo-add-mole");
    MoleListDriver::click(list->addMoleButton());
    ASSERT_TRUE(waitFor([&] { return list->moleTable()->count() == moleCount + 1; }));
    Mole* added = list->selectedMole();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->ssid(), -1) << "new here";
    EXPECT_LT(glm::distance(glm::vec3(added->x3d(), added->y3d(), added->z3d()), chest), 0.03f);
    const QString addedSite = added->bodySite();
    EXPECT_FALSE(addedSite.isEmpty());

    // The upload pass takes it to the platform with its position and the colour map's site.
    ASSERT_TRUE(afterUploadPasses([&] { return added->ssid() > 0 && added->synced() == 1; }))
        << "ssid " << added->ssid() << " synced " << added->synced();
    const qint64 ssid = added->ssid();
    std::optional<QJsonObject> onPlatform = platformMole(patientSsid, ssid);
    ASSERT_TRUE(onPlatform.has_value()) << "mole " << ssid << " on the platform";
    EXPECT_EQ(onPlatform->value("sync_uuid").toString(), added->uuid());
    EXPECT_EQ(onPlatform->value("body_site").toString(), addedSite);
    expectSamePlacement(*onPlatform, *added);

    // Relocate it: the platform gets the new position and site after the next pass.
    ASSERT_TRUE(driver.settle());
    MoleListDriver::click(list->relocateButton());
    ASSERT_TRUE(
        waitFor([&] { return list->controller().mode() == MoleListController::Mode::Relocating; }));
    EXPECT_EQ(list->relocateButton()->text(), "Done");
    ASSERT_TRUE(driver.settle());
    saveScreenshot(&window(), "66-molebox-demo-relocate");
    const glm::vec3 before(added->x3d(), added->y3d(), added->z3d());
    const std::optional<glm::vec3> elsewhere = pointAwayFrom(box, *added, before, 0.04f);
    ASSERT_TRUE(elsewhere.has_value()) << "another place of the body shows in the map";
    ASSERT_NO_FATAL_FAILURE(placeMarker(box, *elsewhere));
    MoleListDriver::click(list->relocateButton());
    ASSERT_TRUE(
        waitFor([&] { return list->controller().mode() == MoleListController::Mode::Browsing; }));
    EXPECT_EQ(list->selectedMole(), added);
    EXPECT_LT(glm::distance(glm::vec3(added->x3d(), added->y3d(), added->z3d()), *elsewhere),
              0.03f);
    ASSERT_TRUE(afterUploadPasses([&] { return added->synced() == 1; }));
    EXPECT_EQ(added->ssid(), ssid) << "the same record, moved";
    onPlatform = platformMole(patientSsid, ssid);
    ASSERT_TRUE(onPlatform.has_value());
    EXPECT_EQ(onPlatform->value("body_site").toString(), added->bodySite());
    expectSamePlacement(*onPlatform, *added);

    // "No" changes nothing, here or on the platform after a pass.
    ASSERT_TRUE(driver.settle());
    ASSERT_NO_FATAL_FAILURE(driver.answerDelete("deleteNo"));
    EXPECT_EQ(list->moleTable()->count(), moleCount + 1);
    EXPECT_TRUE(list->moleList().contains(added));
    EXPECT_FALSE(added->objectDeleted());
    UploadPass::shared().syncEntities();
    ASSERT_TRUE(waitFor([&] { return UploadPass::shared().inFlight() == 0; }, kPlatformMs));
    onPlatform = platformMole(patientSsid, ssid);
    ASSERT_TRUE(onPlatform.has_value());
    EXPECT_FALSE(onPlatform->value("is_deleted").toBool());

    // "Yes" removes it from the list, and after the pass the platform holds it as deleted.
    ASSERT_NO_FATAL_FAILURE(driver.answerDelete("deleteYes"));
    EXPECT_EQ(list->moleTable()->count(), moleCount);
    for (Mole* mole : list->moleList()) {
        EXPECT_NE(mole->ssid(), ssid) << "no longer listed";
    }
    ASSERT_TRUE(afterUploadPasses([&] {
        const std::optional<QJsonObject> wire = platformMole(patientSsid, ssid);
        return wire.has_value() && wire->value("is_deleted").toBool();
    })) << "the platform holds mole "
        << ssid << " as deleted";
    ASSERT_TRUE(mapSettled(box));
    saveScreenshot(&window(), "67-molebox-demo-after-delete");
}

// The template downloads are counted in the platform's request log.
TEST_F(MoleboxPlatformMoleTest, TheEditorsFirstFocusBringsTheDoctorsTemplatesOnce) {
    MoleboxVC* box = openMolebox("Marcus");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(viewersFilled(box));
    Doctor* doctor = desktop->app().currentDoctor(false);
    ASSERT_NE(doctor, nullptr);
    EXPECT_TRUE(doctor->diagnosisTemplates().isEmpty()) << "nothing brought them before";
    EXPECT_EQ(platform->answeredRequests("GET", kTemplatesPath), 0);

    MakeDiagnosisVC* editor = box->diagnosisEditor();
    auto* notes = editor->findChild<QPlainTextEdit*>("clinicalNotes");
    ASSERT_NE(notes, nullptr);
    auto focusNotes = [&] {
        box->scrollArea()->ensureWidgetVisible(notes);
        QApplication::processEvents();
        // A tall field shows only its top part in the scrolled molebox.
        MoleListDriver::click(notes, notes->visibleRegion().boundingRect().center());
        return waitFor([&] { return notes->hasFocus(); });
    };
    const bool focused = focusNotes();
    saveScreenshot(&window(), "68-molebox-demo-editor-focus");
    ASSERT_TRUE(focused) << "a click on the notes focuses them";
    ASSERT_TRUE(waitFor([&] { return !doctor->diagnosisTemplates().isEmpty(); }, kPlatformMs));
    // The platform logs a request once it has answered it.
    EXPECT_TRUE(waitFor([&] { return platform->answeredRequests("GET", kTemplatesPath) == 1; }))
        << platform->answeredRequests("GET", kTemplatesPath);

    // Focus leaves the editor and comes back: no second download. The program sends a request
    // as soon as its event loop runs, so a second download would be logged well within the
    // wait before the check.
    QListWidget* table = box->moleListVC()->moleTable();
    box->scrollArea()->ensureWidgetVisible(table);
    QApplication::processEvents();
    MoleListDriver::click(table->viewport(), table->visualItemRect(table->item(0)).center());
    ASSERT_TRUE(waitFor([&] { return !editor->isAncestorOf(QApplication::focusWidget()); }));
    ASSERT_TRUE(focusNotes());
    QTest::qWait(2000);
    EXPECT_EQ(platform->answeredRequests("GET", kTemplatesPath), 1);

    // The store holds the doctor's templates as the platform lists them.
    const QJsonObject listed = rest->get(kTemplatesPath);
    ASSERT_EQ(resultOf(listed), "success");
    QSet<QString> onPlatform;
    for (const QJsonValue& value : listed.value("object").toObject().value("templates").toArray()) {
        onPlatform.insert(QStringLiteral("%1 %2")
                              .arg(value.toObject().value("option").toInt())
                              .arg(value.toObject().value("template").toString()));
    }
    QSet<QString> stored;
    for (const DiagnosisTemplate* entry : doctor->diagnosisTemplates()) {
        stored.insert(QStringLiteral("%1 %2").arg(entry->option()).arg(entry->diagnosisTemplate()));
    }
    EXPECT_FALSE(onPlatform.isEmpty()) << "the demo doctor has templates";
    EXPECT_EQ(stored, onPlatform);
}

} // namespace
} // namespace cutivo::testing
