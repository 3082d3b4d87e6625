/*
 * Reference ray–mesh search for tests: it tries BMRayTriangle::intersect on each triangle and
 * returns the nearest hit with r below 1, or nothing.
 */
#include "LinearRayScan.h"

#include "bodymap/BMRayTriangle.h"

namespace cutivo::testing {

std::optional<BMTriangleHit> linearRayScan(const BMMeshData& mesh, const glm::vec3& p0,
                                           const glm::vec3& d) {
    std::optional<BMTriangleHit> best;
    // Triangle t uses vertices 3t, 3t+1 and 3t+2, so the mesh is read as a flat, unindexed
    // triangle list.
    for (std::size_t t = 0; t < mesh.triangleCount(); ++t) {
        const auto r = BMRayTriangle::intersect(p0, d, mesh.vertex(t * 3), mesh.vertex(t * 3 + 1),
                                                mesh.vertex(t * 3 + 2));
        if (r && *r < 1.0f && (!best || *r < best->r))
            best = BMTriangleHit{*r, static_cast<std::uint32_t>(t)};
    }
    return best;
}

} // namespace cutivo::testing
