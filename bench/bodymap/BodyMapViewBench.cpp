// The 3D body map in a window: frame time with 300 markers, and start to first frame. Run it
// on a display (scripts/with-test-services.sh gives Xvfb with Mesa's software renderer):
//   scripts/with-test-services.sh build/bench/bodymap/bodymap_view_bench
#include "bodymap/qt/BodyMapResources.h"
#include "ui/bodymap/BMViewController.h"
#include "ui/bodymap/BMViewMac.h"
#include "ui/bodymap/BMViewMacDelegate.h"
#include "ui/bodymap/BMViewSurface.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace cutivo;

// Markers spread over the front and the back of the body, one of them selected.
class ManyMarkers : public BMViewMacDelegate {
public:
    explicit ManyMarkers(int count) {
        // Placed on the reduced body (same surface), so the first start still decodes model 1.
        const BMMeshModel model = BodyMapResources::createModel(3);
        for (int i = 0; markers.size() < std::size_t(count) && i < count * 4; ++i) {
            const float x = -0.15f + 0.3f * float((i * 37) % 101) / 100.0f;
            const float y = 0.05f + 0.9f * float((i * 53) % 97) / 96.0f;
            const float z = i % 2 ? 5.0f : -5.0f;
            const BMRayHit hit = model.getIntersectionWithRay({x, y, z}, {x, y, -z});
            if (hit.success)
                markers.push_back({hit.point, hit.normal, glm::vec3(0.0f), 1.0f, 0});
        }
        if (!markers.empty())
            markers.front().state = 1;
    }
    int getBodyMapDrawMode() override { return 1; }
    int numberOfMarkers() override { return int(markers.size()); }
    BMMarker markerForIndex(int i) override { return markers[std::size_t(i)]; }
    void didSelectMarkerAtIndex(int) override {}
    void didAddNewMarker(const BMMarker&) override {}
    void didReplaceMarkerAtIndex(int, const std::optional<BMMarker>&) override {}

    std::vector<BMMarker> markers;
};

bool waitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000 && !condition(); ++i)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return condition();
}

void frameWithMarkers(benchmark::State& state) {
    ManyMarkers delegate(int(state.range(0)));
    QWidget window;
    window.resize(800, 600);
    auto* view = new BMViewMac(&window);
    view->setGeometry(0, 0, 800, 600);
    view->setDelegate(&delegate);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("no display");
        return;
    }
    view->start();
    if (!view->surface() || !waitUntil([&] { return view->surface()->framesDrawn() > 0; })) {
        state.SkipWithError("no OpenGL");
        return;
    }
    waitUntil([&] { return !view->controller()->isFlying(); });
    BMViewSurface* surface = view->surface();
    const int framesBefore = surface->framesDrawn();
    for (auto _ : state)
        surface->drawFrameNow();
    // Every iteration must have drawn one frame of its own.
    state.counters["frames_per_iteration"] =
        double(surface->framesDrawn() - framesBefore) / double(state.iterations());
    state.counters["markers"] = double(view->controller()->markers().size());
    state.counters["body_vertices"] = double(view->controller()->model().numberOfVertices());
}

void startToFirstFrame(benchmark::State& state) {
    ManyMarkers delegate(300);
    for (auto _ : state) {
        QWidget window;
        window.resize(800, 600);
        auto* view = new BMViewMac(&window);
        view->setGeometry(0, 0, 800, 600);
        view->setDelegate(&delegate);
        window.show();
        view->start();
        if (!view->surface()) {
            state.SkipWithError("no OpenGL");
            return;
        }
        waitUntil([&] { return view->surface()->framesDrawn() > 0; });
        state.PauseTiming();
        window.close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
// The meshes are decoded on the first start of the process and shared afterwards.
BENCHMARK(startToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Name("startToFirstFrame/cold");
BENCHMARK(startToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Name("startToFirstFrame/warm");
BENCHMARK(frameWithMarkers)->Arg(300)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
