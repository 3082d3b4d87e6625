/*
 * Checks the marker sphere mesh: 1440 positions (480 triangles of three xyz corners), every corner
 * on the unit sphere, every triangle non-degenerate and facing outward, and the same vector
 * returned on each call.
 */
#include "ui/bodymap/BMMarkerSphere.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <gtest/gtest.h>

namespace cutivo {
namespace {

TEST(BMMarkerSphere, unitSphereOf480OutwardTriangles) {
    const std::vector<float>& p = BMMarkerSphere::positions();
    ASSERT_EQ(p.size(), 1440u * 3u);
    EXPECT_EQ(BMMarkerSphere::vertexCount(), 1440);
    EXPECT_EQ(&p, &BMMarkerSphere::positions()); // built once
    for (std::size_t t = 0; t < 480; ++t) {
        const glm::vec3 a(p[t * 9], p[t * 9 + 1], p[t * 9 + 2]);
        const glm::vec3 b(p[t * 9 + 3], p[t * 9 + 4], p[t * 9 + 5]);
        const glm::vec3 c(p[t * 9 + 6], p[t * 9 + 7], p[t * 9 + 8]);
        for (const glm::vec3& v : {a, b, c})
            ASSERT_NEAR(glm::length(v), 1.0f, 1e-5f) << t;
        const glm::vec3 n = glm::cross(b - a, c - a);
        // Counter-clockwise from outside, no degenerate triangle.
        ASSERT_GT(glm::length(n), 1e-4f) << t;
        // The sum of the corners points from the centre through the triangle, so a positive dot
        // product means the cross product points outward.
        ASSERT_GT(glm::dot(n, a + b + c), 0.0f) << t;
    }
}

} // namespace
} // namespace cutivo
