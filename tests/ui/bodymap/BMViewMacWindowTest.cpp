// The 3D body map in a real window under the test display: clicks, drags and the wheel go
// through the widget's event handlers; screenshots go to the build folder.
#include "ui/bodymap/BMViewMac.h"

#include "RecordingDelegate.h"
#include "WindowWait.h"
#include "bodymap/BodySite.h"
#include "bodymap/qt/BodyMapResources.h"
#include "log/Log.h"
#include "ui/bodymap/BMGlSharedResources.h"
#include "ui/bodymap/BMViewController.h"
#include "ui/bodymap/BMViewSurface.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <cmath>

#include <gtest/gtest.h>

namespace cutivo {
namespace {

using testing::markerAt;
using testing::RecordingDelegate;
using testing::waitFor;

QString screenshotPath(const QString& name, qreal ratio) {
    QDir().mkpath(QStringLiteral(CUTIVO_SCREENSHOT_DIR));
    const QString suffix = ratio > 1.0 ? QStringLiteral("@%1x").arg(ratio) : QString();
    return QStringLiteral(CUTIVO_SCREENSHOT_DIR "/bodymap_%1%2.png").arg(name, suffix);
}

// The visible body surface straight in front of (x, y), seen from the front or the back.
BMMarker surfaceMarker(const BMMeshModel& model, float x, float y, bool front, int state = 0) {
    // The ray starts 5 units out on the chosen side and its second vector has z mirrored, so it
    // crosses the body toward the other side and the hit is the surface seen from that side.
    const float z = front ? 5.0f : -5.0f;
    const BMRayHit hit = model.getIntersectionWithRay({x, y, z}, {x, y, -z});
    // A miss is a non-fatal failure, so the function still returns a marker built from whatever
    // the hit holds.
    EXPECT_TRUE(hit.success) << x << ", " << y;
    return markerAt(hit.point, hit.normal, state);
}

// Reads the colour-map pixel at the truncated x and y of the 2D point and turns its RGB into a
// body-site id; z is ignored, so the caller must pass the map for the right side.
std::int64_t siteAt(const QImage& map, const glm::vec3& point2D) {
    const QRgb pixel = map.pixel(int(point2D.x), int(point2D.y));
    return BodySite::bodySiteForColor(
        {std::uint8_t(qRed(pixel)), std::uint8_t(qGreen(pixel)), std::uint8_t(qBlue(pixel))});
}

// Each test gets a fresh model, a 640x480 top-level window and a BMViewMac filling it; the view is
// a Qt child of the window, so it is deleted with the window.
class BMViewMacWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test keeps its own copy of the model so it can compute marker positions by ray
        // casting before the view exists or starts.
        model = std::make_unique<BMMeshModel>(BodyMapResources::createModel(1));
        window.resize(640, 480);
        view = new BMViewMac(&window);
        view->setGeometry(0, 0, 640, 480);
    }

    // Shows the window, starts the view and waits until the opening flight has ended.
    void startView() {
        // The delegate is attached before start, and tests fill its markers and options before
        // calling this helper.
        view->setDelegate(&delegate);
        window.show();
        // These ASSERTs only return from this helper, so a failure here still lets the calling
        // test body run on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        view->start();
        ASSERT_NE(view->surface(), nullptr);
        // Waiting for one drawn frame shows the GL surface works before waiting out the flight.
        ASSERT_TRUE(waitFor([&] { return view->surface()->framesDrawn() > 0; }));
        ASSERT_TRUE(settle());
    }

    // The frame count is captured only after the first wait succeeds, because && evaluates the
    // second waitFor afterwards. Two more frames are then required, for example 10 must reach 12,
    // so that a grab shows the final camera and not a frame drawn mid-flight.
    bool settle() {
        return waitFor([&] { return !view->controller()->isFlying(); }) &&
               waitFor([&, frames = view->surface()->framesDrawn()] {
                   return view->surface()->framesDrawn() > frames + 1;
               });
    }

    // Widget point where a body point shows, through the view's own camera.
    QPoint widgetPointOf(const glm::vec3& point) {
        // Projects through the controller's camera into pointer coordinates, then maps those into
        // the surface's widget coordinates, rounding with toPoint.
        const glm::vec2 pointer = view->controller()->projectToPointer(point);
        return view->surface()->toWidgetPoint(QPointF(pointer.x, pointer.y)).toPoint();
    }

    void clickAt(const QPoint& at) {
        // Clicks go to the surface, not the BMViewMac wrapper, and processEvents lets any work
        // queued by the click finish before the test checks results.
        QTest::mouseClick(view->surface(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }

    // Builds the move event directly so the held buttons are set explicitly, and sends it
    // synchronously so it is handled before this returns.
    void sendMove(const QPoint& at, Qt::MouseButtons buttons) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), view->surface()->mapToGlobal(QPointF(at)),
                         Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view->surface(), &move);
    }

    // The image is in device pixels; the screenshot test checks that its size is the surface size
    // times the ratio.
    QImage grab() { return view->grabView(); }

    qreal ratio() const { return view->devicePixelRatioF(); }

    // Converts widget coordinates to device pixels: widget point (3, 3) at ratio 2 reads image
    // pixel (6, 6).
    QColor pixelAt(const QImage& image, const QPoint& widgetPoint) {
        return image.pixelColor(
            QPoint(int(widgetPoint.x() * ratio()), int(widgetPoint.y() * ratio())));
    }

    std::unique_ptr<BMMeshModel> model;
    RecordingDelegate delegate;
    // The window is declared after the delegate, so it is destroyed first, taking the view, which
    // points at the delegate, with it.
    QWidget window;
    BMViewMac* view = nullptr;
};

TEST_F(BMViewMacWindowTest, clickOnAProjectedMarkerSelectsIt) {
    delegate.markers = {surfaceMarker(*model, -0.05f, 0.62f, true),
                        surfaceMarker(*model, 0.06f, 0.55f, true),
                        surfaceMarker(*model, 0.0f, 0.72f, true)};
    startView();
    // The order 1, 2, 0 makes every click change the selection, so a stale index cannot pass.
    for (const int index : {1, 2, 0}) {
        clickAt(widgetPointOf(delegate.markers[std::size_t(index)].position));
        ASSERT_FALSE(delegate.selected.empty());
        EXPECT_EQ(delegate.selected.back(), index);
        EXPECT_EQ(view->controller()->selectedMarkerIndex(), index);
    }
    // Beside the body: the delegate hears -1.
    clickAt(QPoint(5, 5));
    EXPECT_EQ(delegate.selected.back(), -1);
    // A click beside the body sends -1 to the delegate, yet the controller keeps marker 0, the
    // last one selected.
    EXPECT_EQ(view->controller()->selectedMarkerIndex(), 0);
    EXPECT_TRUE(delegate.added.empty());
}

TEST_F(BMViewMacWindowTest, clickOnTheBodyInAddModePlacesAMarkerOnItsMapSite) {
    startView();
    view->setTaskMode(BMViewController::AddOrMove);
    // This is the front map; front placements carry position2D.z of 1.
    const QImage frontMap = BodyMapResources::colorMap(false);
    struct Case {
        float x, y;
        std::int64_t site;
    };
    // Chest, stomach, a thigh, a leg (mesh x toward the patient's left).
    for (const Case c : {Case{0.0f, 0.73f, 5}, Case{0.0f, 0.58f, 3}, Case{0.07f, 0.38f, 2},
                         Case{-0.09f, 0.15f, 1}}) {
        view->setTaskMode(BMViewController::Select);
        view->setTaskMode(BMViewController::AddOrMove); // unselects the previous placement
        const BMMarker target = surfaceMarker(*model, c.x, c.y, true);
        // Each case must add exactly one marker, which is why there are four at the end.
        const std::size_t before = delegate.added.size();
        clickAt(widgetPointOf(target.position));
        ASSERT_EQ(delegate.added.size(), before + 1) << c.y;
        const BMMarker& placed = delegate.added.back();
        // The placed marker must lie within 0.01 of the ray hit computed from the model.
        EXPECT_LT(glm::distance(placed.position, target.position), 0.01f) << c.y;
        EXPECT_EQ(placed.position2D.z, 1.0f);
        EXPECT_EQ(siteAt(frontMap, placed.position2D), c.site) << c.x << ", " << c.y;
    }
    // The controller reports four markers while the delegate's markers list stays empty, so the
    // controller counts its own placements.
    EXPECT_EQ(view->controller()->numberOfMarkers(), 4);
}

TEST_F(BMViewMacWindowTest, dragTurnsTheCameraAndTheWheelApproaches) {
    startView();
    BMCamera& camera = view->controller()->camera();
    // Phi is the camera's angle around its target; it is compared before and after the drag.
    const float phi0 = BMCamera::getPhiForCamera(camera.cameraPosition(), camera.targetPosition());
    const QPoint centre(320, 240);
    QTest::mousePress(view->surface(), Qt::LeftButton, {}, centre);
    // Ten moves of 6 pixels reach 60 pixels, and the release happens at that same final point.
    for (int step = 1; step <= 10; ++step)
        sendMove(centre + QPoint(step * 6, 0), Qt::LeftButton);
    QTest::mouseRelease(view->surface(), Qt::LeftButton, {}, centre + QPoint(60, 0));
    const float phi = BMCamera::getPhiForCamera(camera.cameraPosition(), camera.targetPosition());
    // 60 pixels of the widget are 60 x ratio device pixels, one degree each; dragging right
    // swings the camera to the viewer's left.
    const float turned = std::remainder(phi - phi0, glm::two_pi<float>());
    EXPECT_NEAR(turned, glm::radians(60.0f * float(ratio())), 1e-3f);
    EXPECT_FALSE(view->controller()->isFlying());

    const float distance = camera.getDistanceToTarget();
    for (int notch = 0; notch < 3; ++notch) {
        // Each event is one standard wheel notch: an angle delta of 120 on y and no pixel delta.
        // All three are sent synchronously.
        QWheelEvent wheel(QPointF(centre), view->surface()->mapToGlobal(QPointF(centre)),
                          QPoint(0, 0), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->surface(), &wheel);
    }
    const float expected = distance * std::pow(0.95f, 6.0f); // 1/0.95, then 1/0.95^2, ^3
    // The factors multiply to 0.95^(1+2+3) ≈ 0.735, so a distance of 3.0 must end near 2.205.
    EXPECT_NEAR(camera.getDistanceToTarget(), expected, 1e-4f);
    // A pause ends the wheel gesture.
    EXPECT_TRUE(waitFor([&] { return view->controller()->scale() == 1.0f; }, 3000));
}

TEST_F(BMViewMacWindowTest, screenshotsFrontBackSelectedAndShowThrough) {
    // This marker is found from behind (front is false), so from the opening front view it sits on
    // the far side of the body.
    const BMMarker back = surfaceMarker(*model, 0.03f, 0.66f, false);
    delegate.markers = {surfaceMarker(*model, -0.06f, 0.62f, true),
                        surfaceMarker(*model, 0.08f, 0.45f, true), back};
    startView();
    EXPECT_EQ(grab().size(), view->surface()->size() * ratio());
    const QImage front = grab();
    EXPECT_TRUE(front.save(screenshotPath("front", ratio())));
    // The body fills the middle; the corners stay white.
    EXPECT_EQ(pixelAt(front, QPoint(3, 3)), QColor(Qt::white));
    EXPECT_NE(pixelAt(front, widgetPointOf({0.0f, 0.55f, 0.1f})), QColor(Qt::white));

    // The back marker shows through the body, tinted.
    const QPoint behind = widgetPointOf(back.position);
    // Removing the far marker and redrawing gives a baseline pixel of the body alone at that
    // point; the marker is then restored.
    delegate.markers.pop_back();
    view->updateMarkers();
    ASSERT_TRUE(settle());
    const QColor bodyOnly = pixelAt(grab(), behind);
    delegate.markers.push_back(back);
    view->updateMarkers();
    ASSERT_TRUE(settle());
    const QImage showThrough = grab();
    EXPECT_TRUE(showThrough.save(screenshotPath("marker_behind_body", ratio())));
    const QColor tinted = pixelAt(showThrough, behind);
    EXPECT_NE(tinted, bodyOnly);
    EXPECT_GT(bodyOnly.red() - tinted.red(), 10); // the unselected teal pulls red down
    // The far-side marker is never drawn solid: only the overlay's tint reaches the pixel (the
    // body's colour blended with the marker's lit colour at the marker's alpha), the same at
    // every scale. A missing or unused depth buffer would draw it solid, as the near marker is.
    const QColor solid = pixelAt(showThrough, widgetPointOf(delegate.markers[0].position));
    // The blend check only means something for a partly transparent colour; RecordingDelegate's
    // unselected alpha is 0.3.
    const float alpha = view->controller()->markerColorUnselected().a;
    ASSERT_GT(alpha, 0.0f);
    ASSERT_LT(alpha, 1.0f);
    // Each row holds, for one channel, the body alone, the near marker drawn solid, and the pixel
    // seen over the far marker.
    const int channels[][3] = {{bodyOnly.red(), solid.red(), tinted.red()},
                               {bodyOnly.green(), solid.green(), tinted.green()},
                               {bodyOnly.blue(), solid.blue(), tinted.blue()}};
    int solidDistance = 0;
    for (const auto& [body, marker, seen] : channels) {
        // This is the expected over-blend. With body 200, marker 0 and alpha 0.3 the pixel should
        // be 140, within 24.
        EXPECT_NEAR(seen, body * (1.0f - alpha) + marker * alpha, 24.0f)
            << "body " << body << ", marker " << marker;
        // The summed distance from the solid colour must exceed 60, so a far marker drawn like the
        // near one fails.
        solidDistance += std::abs(seen - marker);
    }
    EXPECT_GT(solidDistance, 60) << "the far-side marker looks as solid as the near one";

    // Marker 1 is selected and the camera moved before grabbing; the red and green bounds follow
    // RecordingDelegate's selected colour of (1, 0, 0, 0.5).
    view->selectMarkerAtIndex(1);
    view->buttonMarker();
    ASSERT_TRUE(settle());
    const QImage selected = grab();
    EXPECT_TRUE(selected.save(screenshotPath("selected_marker", ratio())));
    const QColor red = pixelAt(selected, widgetPointOf(delegate.markers[1].position));
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.green(), 120);

    view->buttonTorso();
    ASSERT_TRUE(settle());
    view->buttonTurnAround();
    ASSERT_TRUE(settle());
    // A negative camera z means the view is now from behind the body.
    EXPECT_LT(view->controller()->camera().cameraPosition().z, 0.0f);
    const QImage backView = grab();
    EXPECT_TRUE(backView.save(screenshotPath("back", ratio())));
    // From behind, the back marker is in front and solid.
    EXPECT_NE(pixelAt(backView, widgetPointOf(back.position)), tinted);
}

TEST_F(BMViewMacWindowTest, buffersAreUploadedOnceAndLiteBodiesDraw) {
    // With lite on and model type 1, the controller must load model number 4.
    delegate.lite = true;
    delegate.modelType = 1;
    startView();
    EXPECT_EQ(view->controller()->model().modelNumber(), 4);
    // Shared buffers are found through the context's share group, so they outlive any single
    // surface setup.
    const BMGlSharedResources* shared =
        BMGlSharedResources::of(view->surface()->context()->shareGroup());
    ASSERT_NE(shared, nullptr);
    // The count is taken after start, so any later upload shows up as a re-upload.
    const int uploads = shared->uploadCount();
    window.resize(560, 420);
    view->resize(560, 420);
    view->buttonLeg();
    ASSERT_TRUE(settle());
    // A resize and a camera move must neither set up the surface again nor upload the buffers
    // again.
    EXPECT_EQ(view->surface()->setupCount(), 1);
    EXPECT_EQ(shared->uploadCount(), uploads);
    EXPECT_TRUE(grab().save(screenshotPath("female_lite_legs", ratio())));
}

// Collects the log lines written while it lives.
class LogCapture {
public:
    // The ring buffer keeps only the last 200 formatted lines, so contains sees nothing older than
    // that.
    LogCapture()
        : m_sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(200)) {
        Log::addSink(m_sink);
    }
    // Removing the sink in the destructor gives each loop iteration its own capture.
    ~LogCapture() { Log::removeSink(m_sink); }
    bool contains(const std::string& text) {
        // The flush pushes any buffered lines into the sink before they are scanned.
        Log::flush();
        for (const std::string& line : m_sink->last_formatted())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_sink;
};

TEST_F(BMViewMacWindowTest, withoutOpenGLTheViewShowsAMessageAndTheWindowWorks) {
    struct Case {
        const char* forced;
        const char* logged;
    };
    for (const Case c : {Case{"context", "Failed to create context"},
                         Case{"pixel-format", "No OpenGL pixel format"}}) {
        LogCapture log;
        // The variable is set only around start and removed right after, so it does not affect
        // later cases or tests.
        qputenv("CUTIVO_BODYMAP_GL_FAILURE", c.forced);
        QWidget host;
        auto* layout = new QHBoxLayout(&host);
        // The view is created without a parent; adding it to the layout reparents it to host, so
        // it is deleted with host at the end of each iteration.
        auto* unavailable = new BMViewMac;
        auto* button = new QPushButton("Next");
        layout->addWidget(unavailable);
        layout->addWidget(button);
        int pressed = 0;
        QObject::connect(button, &QPushButton::clicked, [&pressed] { ++pressed; });
        unavailable->setDelegate(&delegate);
        host.resize(600, 400);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        unavailable->start();
        qunsetenv("CUTIVO_BODYMAP_GL_FAILURE");
        EXPECT_TRUE(log.contains(c.logged)) << c.forced;
        // With GL forced to fail, no surface exists, and a named label takes its place.
        EXPECT_EQ(unavailable->surface(), nullptr);
        auto* message = unavailable->findChild<QLabel*>("bodyMapUnavailable");
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->isVisible());
        EXPECT_FALSE(message->text().isEmpty());
        // The owner's calls are harmless; the rest of the window still answers.
        unavailable->updateMarkers();
        unavailable->buttonTorso();
        unavailable->setTaskMode(0);
        // The click on the broken view must do nothing harmful; the button counting exactly one
        // press shows input still reaches the rest of the window.
        QTest::mouseClick(unavailable, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(pressed, 1);
        EXPECT_TRUE(
            host.grab().save(screenshotPath(QString("no_opengl_%1").arg(c.forced), ratio())));
    }
}

} // namespace
} // namespace cutivo
