// One click on the full male body: the exhaustive triangle scan against the hierarchy, and the
// frustum count run when a drag ends.
#include "bodymap/BMCamera.h"
#include "bodymap/BMMeshModel.h"
#include "bodymap/BMRayTriangle.h"
#include "bodymap/qt/BodyMapResources.h"

#include <benchmark/benchmark.h>

namespace {

using namespace cutivo;

// Built on the first call and shared by every benchmark, so the mesh is decoded once and that work
// is not timed.
const BMMeshModel& model() {
    static const BMMeshModel body = BodyMapResources::createModel(BMMeshModel::kMaleFull);
    return body;
}

// The click runs straight along -z at x 0.05, y 0.65, from z 5 to z -5, so d is (0, 0, -10).
const glm::vec3 kClickStart(0.05f, 0.65f, 5.0f);
const glm::vec3 kClickFar(0.05f, 0.65f, -5.0f);

void linearScan(benchmark::State& state) {
    const BMMeshData& mesh = model().mesh();
    const glm::vec3 d = kClickFar - kClickStart;
    for (auto _ : state) {
        // r is a parameter along d, where 1.0 is the far point; starting at 1.0 keeps the nearest
        // hit before it.
        float best = 1.0f;
        for (std::size_t t = 0; t < mesh.triangleCount(); ++t) {
            const auto r = BMRayTriangle::intersect(kClickStart, d, mesh.vertex(t * 3),
                                                    mesh.vertex(t * 3 + 1), mesh.vertex(t * 3 + 2));
            if (r && *r < best)
                best = *r;
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(linearScan)->Unit(benchmark::kMicrosecond);

void hierarchy(benchmark::State& state) {
    // The same click given as its two end points rather than as a start and a direction.
    for (auto _ : state)
        benchmark::DoNotOptimize(model().getIntersectionWithRay(kClickStart, kClickFar));
}
BENCHMARK(hierarchy)->Unit(benchmark::kMicrosecond);

void frustumCount(benchmark::State& state) {
    BMCamera camera;
    camera.setCameraPosition({0.22f, 0.62f, 2.2f});
    camera.setTargetPosition({0.0f, 0.5f, 0.0f});
    camera.setBehaviorMode(1);
    // The camera is fixed and both matrices are taken once, outside the loop, so only the count of
    // points inside the frustum is timed.
    const glm::mat4 view = camera.getModelViewMatrix();
    const glm::mat4 projection = camera.getProjectionMatrix();
    for (auto _ : state)
        benchmark::DoNotOptimize(model().pointsInsideFrustumForProjMat(projection, view));
}
BENCHMARK(frustumCount)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
