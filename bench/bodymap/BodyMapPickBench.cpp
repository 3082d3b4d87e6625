// Picking one click on the full bodies (models 1 and 2): the pointer's ray through the view's
// own camera, cast through the triangle hierarchy, against the exhaustive scan of every
// triangle on the same rays. The clicks are the points of a grid over the front view that land
// on the body.
#include "bodymap/BMRayTriangle.h"
#include "bodymap/qt/BodyMapResources.h"
#include "ui/bodymap/BMViewController.h"
#include "ui/bodymap/BMViewMacDelegate.h"

#include <glm/ext/matrix_projection.hpp>

#include <benchmark/benchmark.h>

#include <map>

namespace {

using namespace cutivo;

// Reports draw mode 1, the model type it was built with and no markers, and ignores every marker
// callback, so the view holds only the body while picking is timed.
class NoMarkers : public BMViewMacDelegate {
public:
    explicit NoMarkers(int modelType)
        : m_modelType(modelType) {}
    int getBodyMapDrawMode() override { return 1; }
    int getBodyMapModelType() override { return m_modelType; }
    int numberOfMarkers() override { return 0; }
    BMMarker markerForIndex(int) override { return {}; }
    void didSelectMarkerAtIndex(int) override {}
    void didAddNewMarker(const BMMarker&) override {}
    void didReplaceMarkerAtIndex(int, const std::optional<BMMarker>&) override {}

private:
    int m_modelType;
};

// The one viewport size, used to start the view, to place the grid of clicks and to unproject
// them.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Two points on a click's line through the scene, unprojected at window depths 0.1 and 1.0; the
// scan casts from start in the direction farPoint - start.
struct Ray {
    glm::vec3 start, farPoint;
};

// A view settled on the front torso preset, and the rays of a 16 x 16 grid of clicks.
struct Scene {
    NoMarkers delegate;
    BMViewController view;
    std::vector<glm::vec2> pointers;
    std::vector<Ray> rays;

    explicit Scene(int modelType)
        : delegate(modelType)
        , view(delegate, [](int n) { return BodyMapResources::createModel(n); }) {
        // The camera is read only after 40 updates, so the matrices and rays are those the view
        // holds after those frames, the same ones castPointer uses in pickThroughView.
        view.start(kWidth, kHeight);
        for (int frame = 0; frame < 40; ++frame)
            view.update();
        BMCamera& camera = view.camera();
        const glm::mat4 mv = camera.getModelViewMatrix(), proj = camera.getProjectionMatrix();
        const glm::vec4 viewport(0, 0, kWidth, kHeight);
        for (int gy = 0; gy < 16; ++gy)
            for (int gx = 0; gx < 16; ++gx) {
                // The grid covers the middle of the window: x runs from 0.3 to 0.7 of the width
                // (gx 0 gives 240, gx 15 gives 560) and y from 0.05 to 0.95 of the height (gy 0
                // gives 30, gy 15 gives 570).
                const glm::vec2 p(kWidth * (0.3f + 0.4f * gx / 15.0f),
                                  kHeight * (0.05f + 0.9f * gy / 15.0f));
                // Only clicks the view reports as hitting are kept, so pointers and rays stay the
                // same length and share each index, and pickThroughView can require that every
                // click hits.
                if (!view.castPointer(p).success)
                    continue;
                pointers.push_back(p);
                rays.push_back({glm::unProject(glm::vec3(p, 0.1f), mv, proj, viewport),
                                glm::unProject(glm::vec3(p, 1.0f), mv, proj, viewport)});
            }
    }
};

// One scene per model type, built on first request and kept for the whole process, so both
// benchmarks and all their runs pick on the same view and rays and the building is never timed.
Scene& scene(int modelType) {
    static std::map<int, std::unique_ptr<Scene>> scenes;
    auto& slot = scenes[modelType];
    if (!slot)
        slot = std::make_unique<Scene>(modelType);
    return *slot;
}

void pickThroughView(benchmark::State& state) {
    Scene& s = scene(int(state.range(0)));
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        // Cycles through the kept clicks in grid order by taking the counter modulo their number.
        const BMRayHit hit = s.view.castPointer(s.pointers[i++ % s.pointers.size()]);
        hits += hit.success ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["clicks"] = double(s.pointers.size());
    // Every iteration adds to i, so any click that missed during timing turns the result into an
    // error.
    if (hits != i)
        state.SkipWithError("a click on the body missed it");
    // Argument 1 is labelled model 2 and every other argument model 1.
    state.SetLabel(state.range(0) == 1 ? "model 2 (female)" : "model 1 (male)");
}
BENCHMARK(pickThroughView)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same rays as pickThroughView, tested against every triangle of the mesh in turn.
void pickLinearScan(benchmark::State& state) {
    Scene& s = scene(int(state.range(0)));
    const BMMeshData& mesh = s.view.model().mesh();
    std::size_t i = 0;
    for (auto _ : state) {
        const Ray& ray = s.rays[i++ % s.rays.size()];
        const glm::vec3 d = ray.farPoint - ray.start;
        // Hits are parameters along d, where 1.0 is the far point; starting at 1.0 keeps only hits
        // before it, and a smaller value is a hit nearer the start.
        float best = 1.0f;
        // Each triangle's three vertices are consecutive, at indices t*3, t*3+1 and t*3+2.
        for (std::size_t t = 0; t < mesh.triangleCount(); ++t) {
            const auto r = BMRayTriangle::intersect(ray.start, d, mesh.vertex(t * 3),
                                                    mesh.vertex(t * 3 + 1), mesh.vertex(t * 3 + 2));
            if (r && *r < best)
                best = *r;
        }
        benchmark::DoNotOptimize(best);
    }
    state.SetLabel(state.range(0) == 1 ? "model 2 (female)" : "model 1 (male)");
}
BENCHMARK(pickLinearScan)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
