// Body-map views whose OpenGL contexts share the shading and the vertex buffers: two views in
// one window, a view closed while another draws on, a view made after all others were closed,
// and a share group of its own that goes away with its context. Every case reads the drawn
// pixels back: a vertex array or a buffer used in the wrong context draws nothing.
#include "ui/bodymap/BMBodyRenderer.h"
#include "ui/bodymap/BMGlContextCheck.h"
#include "ui/bodymap/BMGlSharedResources.h"
#include "ui/bodymap/BMViewController.h"
#include "ui/bodymap/BMViewMac.h"
#include "ui/bodymap/BMViewSurface.h"

#include "RecordingDelegate.h"
#include "WindowWait.h"
#include "bodymap/qt/BodyMapResources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace cutivo {
namespace {

using testing::markerAt;
using testing::RecordingDelegate;
using testing::waitFor;

// Where a ray from the front meets the body.
glm::vec3 frontSurface(float x, float y) {
    static const BMMeshModel model = BodyMapResources::createModel(BMMeshModel::kMaleFull);
    const BMRayHit hit = model.getIntersectionWithRay({x, y, 5.0f}, {x, y, -5.0f});
    EXPECT_TRUE(hit.success) << x << ", " << y;
    return hit.point;
}

// A selected (red) marker on the chest, seen from the front.
BMMarker chestMarker() {
    return markerAt(frontSurface(-0.06f, 0.62f), glm::vec3(0.0f, 0.0f, 1.0f), BMMarker::kSelected);
}

// What a frame shows at three places: a corner, the body and the marker.
struct Drawn {
    QColor corner, body, marker;
};

// `pixel` maps a device pointer (origin bottom-left) to the pixel of `image`.
Drawn drawnAt(const QImage& image, BMViewController& controller, const BMMarker& marker,
              const std::function<QPoint(const glm::vec2&)>& pixel) {
    const QPoint body = pixel(controller.projectToPointer(frontSurface(0.0f, 0.6f)));
    const QPoint onMarker = pixel(controller.projectToPointer(marker.position));
    EXPECT_TRUE(image.rect().contains(body)) << body.x() << ", " << body.y();
    EXPECT_TRUE(image.rect().contains(onMarker)) << onMarker.x() << ", " << onMarker.y();
    return {image.pixelColor(2, 2), image.pixelColor(body), image.pixelColor(onMarker)};
}

void expectBodyAndMarker(const Drawn& drawn, const char* where) {
    EXPECT_EQ(drawn.corner, QColor(Qt::white)) << where;
    EXPECT_NE(drawn.body, QColor(Qt::white)) << where << ": no body";
    EXPECT_LT(std::abs(drawn.body.red() - drawn.body.green()), 60) << where << ": body tinted";
    EXPECT_GT(drawn.marker.red(), 200) << where << ": no marker";
    EXPECT_LT(drawn.marker.green(), 120) << where << ": no marker";
}

// A 3D view placed in a window and started with one selected marker.
BMViewMac* startView(QWidget& window, RecordingDelegate& delegate, const QRect& geometry) {
    auto* view = new BMViewMac(&window);
    view->setGeometry(geometry);
    view->setDelegate(&delegate);
    view->show();
    view->start();
    return view;
}

// Waits until the opening flight has ended and two more frames are drawn.
bool settled(BMViewMac* view) {
    if (view->surface() == nullptr)
        return false;
    return waitFor([&] { return view->surface()->framesDrawn() > 0; }) &&
           waitFor([&] { return !view->controller()->isFlying(); }) &&
           waitFor([&, frames = view->surface()->framesDrawn()] {
               return view->surface()->framesDrawn() > frames + 1;
           });
}

Drawn drawnBy(BMViewMac* view, const BMMarker& marker) {
    BMViewSurface* surface = view->surface();
    const QImage image = view->grabView();
    const qreal ratio = surface->devicePixelRatioF();
    return drawnAt(image, *view->controller(), marker, [&](const glm::vec2& pointer) {
        return (surface->toWidgetPoint(QPointF(pointer.x, pointer.y)) * ratio).toPoint();
    });
}

QOpenGLContextGroup* groupOf(BMViewMac* view) {
    return view->surface()->context()->shareGroup();
}

class BMGlSharingWindowTest : public ::testing::Test {
protected:
    void SetUp() override { delegate.markers = {chestMarker()}; }

    RecordingDelegate delegate;
};

TEST_F(BMGlSharingWindowTest, twoViewsInOneWindowDrawFromOneUploadAndOneOutlivesTheOther) {
    QWidget window;
    window.resize(700, 420);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    BMViewMac* left = startView(window, delegate, QRect(0, 0, 340, 420));
    ASSERT_TRUE(settled(left));
    const BMGlSharedResources* shared = BMGlSharedResources::of(groupOf(left));
    ASSERT_NE(shared, nullptr);
    const int uploads = shared->uploadCount();

    BMViewMac* right = startView(window, delegate, QRect(360, 0, 340, 420));
    ASSERT_TRUE(settled(right));
    EXPECT_EQ(groupOf(right), groupOf(left));
    EXPECT_EQ(shared->uploadCount(), uploads) << "the second view compiled or uploaded again";
    EXPECT_EQ(right->surface()->setupCount(), 1);

    const Drawn fromLeft = drawnBy(left, delegate.markers[0]);
    const Drawn fromRight = drawnBy(right, delegate.markers[0]);
    expectBodyAndMarker(fromLeft, "left");
    expectBodyAndMarker(fromRight, "right");
    // Same size, same camera, same light: the same body.
    EXPECT_EQ(fromLeft.body, fromRight.body);
    const QImage both = window.grab().toImage();
    EXPECT_TRUE(both.save(QStringLiteral(CUTIVO_SCREENSHOT_DIR "/bodymap_two_views%1.png")
                              .arg(both.devicePixelRatio() > 1 ? "@2x" : "")));

    // The left view goes; the right one draws on from the shared objects.
    delete left;
    const int frames = right->surface()->framesDrawn();
    ASSERT_TRUE(waitFor([&] { return right->surface()->framesDrawn() > frames + 3; }));
    const Drawn after = drawnBy(right, delegate.markers[0]);
    expectBodyAndMarker(after, "after the other view closed");
    EXPECT_EQ(after.body, fromRight.body);
}

TEST_F(BMGlSharingWindowTest, aViewMadeAfterAllOthersClosedDrawsAsTheFirstWithoutUploading) {
    Drawn first;
    int uploads = 0;
    QOpenGLContextGroup* group = nullptr;
    for (int round = 0; round < 2; ++round) {
        auto window = std::make_unique<QWidget>();
        window->resize(400, 420);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        BMViewMac* view = startView(*window, delegate, QRect(0, 0, 400, 420));
        ASSERT_TRUE(settled(view));
        const Drawn drawn = drawnBy(view, delegate.markers[0]);
        expectBodyAndMarker(drawn, round == 0 ? "first view" : "view made again");
        const BMGlSharedResources* shared = BMGlSharedResources::of(groupOf(view));
        ASSERT_NE(shared, nullptr);
        if (round == 0) {
            first = drawn;
            uploads = shared->uploadCount();
            group = groupOf(view);
        } else {
            EXPECT_EQ(drawn.body, first.body);
            // The views draw in one context for the program's life: nothing is built again.
            EXPECT_EQ(groupOf(view), group);
            EXPECT_EQ(shared->uploadCount(), uploads);
        }
        window.reset();
        QApplication::processEvents();
    }
}

// A context outside every window: its group holds its own resources, which go with the
// context; a new context builds them anew and draws the same frame.
TEST_F(BMGlSharingWindowTest, aGroupOfItsOwnIsDroppedWithItsContextAndBuiltAgain) {
    constexpr int kSize = 256;
    QImage previous;
    for (int round = 0; round < 2; ++round) {
        const int groupsBefore = BMGlSharedResources::groupCount();
        {
            QOffscreenSurface surface;
            surface.setFormat(BMGlContextCheck::requestedFormat());
            surface.create();
            QOpenGLContext context;
            context.setFormat(BMGlContextCheck::requestedFormat());
            ASSERT_TRUE(context.create());
            ASSERT_TRUE(context.makeCurrent(&surface));
            EXPECT_EQ(BMGlSharedResources::of(context.shareGroup()), nullptr);

            BMViewController controller(
                delegate, [](int number) { return BodyMapResources::createModel(number); });
            controller.start(kSize, kSize);
            while (controller.isFlying())
                controller.update();
            QOpenGLFramebufferObject fbo(kSize, kSize,
                                         QOpenGLFramebufferObject::CombinedDepthStencil);
            ASSERT_TRUE(fbo.bind());
            BMBodyRenderer renderer;
            ASSERT_TRUE(renderer.initialize(controller.model()));
            EXPECT_EQ(BMGlSharedResources::groupCount(), groupsBefore + 1);
            renderer.render(controller, kSize, kSize);
            const QImage image = fbo.toImage();
            expectBodyAndMarker(drawnAt(image, controller, delegate.markers[0],
                                        [](const glm::vec2& pointer) {
                                            return QPoint(int(pointer.x),
                                                          kSize - 1 - int(pointer.y));
                                        }),
                                "own group");
            if (round == 1) {
                EXPECT_EQ(image, previous) << "the rebuilt group draws another frame";
            }
            previous = image;
            renderer.release();
            fbo.release();
        }
        EXPECT_EQ(BMGlSharedResources::groupCount(), groupsBefore);
    }
}

} // namespace
} // namespace cutivo
