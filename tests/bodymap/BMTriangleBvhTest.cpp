#include "LinearRayScan.h"

#include "bodymap/BMMeshModel.h"
#include "bodymap/qt/BodyMapResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace cutivo {
namespace {

void expectSameHit(const BMMeshData& mesh, const glm::vec3& p0, const glm::vec3& p1, int& hits) {
    const glm::vec3 d = p1 - p0;
    const auto expected = testing::linearRayScan(mesh, p0, d);
    const auto actual = mesh.bvh().closestHit(p0, d);
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (!expected)
        return;
    ++hits;
    ASSERT_EQ(actual->triangle, expected->triangle);
    ASSERT_EQ(std::memcmp(&actual->r, &expected->r, sizeof(float)), 0);
}

class BvhEqualsLinearScan : public ::testing::TestWithParam<int> {};

TEST_P(BvhEqualsLinearScan, onRandomRays) {
    const auto mesh = BodyMapResources::meshForModel(GetParam());
    ASSERT_NE(mesh, nullptr);
    std::mt19937 random(1234u + unsigned(GetParam()));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> vertexPick(0, mesh->numberOfVertices() - 1);
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        // Clicks: straight along z through the body box, as the map conversions cast.
        const float x = unit(random) * 0.6f - 0.3f, y = unit(random) * 1.1f - 0.05f;
        const float z = i % 2 ? 5.0f : -5.0f;
        expectSameHit(*mesh, {x, y, z}, {x, y, -z}, hits);
        // Oblique rays from a camera sphere toward points near the body, some ending inside it.
        const glm::vec3 from(unit(random) * 6 - 3, unit(random) * 3 - 1, unit(random) * 6 - 3);
        const glm::vec3 toward(unit(random) * 0.4f - 0.2f, unit(random),
                               unit(random) * 0.2f - 0.1f);
        expectSameHit(*mesh, from, from + (toward - from) * (0.8f + 0.4f * unit(random)), hits);
        // Rays through a vertex exactly: shared edges and corners give ties.
        const glm::vec3 corner = mesh->vertex(std::size_t(vertexPick(random)));
        expectSameHit(*mesh, {corner.x, corner.y, 5.0f}, {corner.x, corner.y, -5.0f}, hits);
        expectSameHit(*mesh, corner + glm::vec3(0.5f, 0.3f, 2.0f),
                      corner - glm::vec3(0.5f, 0.3f, 2.0f), hits);
    }
    EXPECT_GT(hits, 600);
}

INSTANTIATE_TEST_SUITE_P(Models, BvhEqualsLinearScan, ::testing::Values(1, 2, 3, 4, 5));

TEST(BMTriangleBvh, findsTheFirstTriangleOfCoincidentCopies) {
    // The same triangle three times, then a nearer one out of the ray's reach.
    std::vector<float> positions;
    for (int copy = 0; copy < 3; ++copy)
        positions.insert(positions.end(), {-1, -1, 0, 1, -1, 0, 0, 1, 0});
    positions.insert(positions.end(), {-1, -1, 2, 1, -1, 2, 0, 1, 2});
    const BMTriangleBvh bvh(positions);
    const auto hit = bvh.closestHit({0, 0, 1}, {0, 0, -2});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->triangle, 0u);
    EXPECT_FLOAT_EQ(hit->r, 0.5f);
    EXPECT_FALSE(bvh.closestHit({0, 0, 1}, {0, 0, -0.5f})); // r = 2 is beyond the far point
}

} // namespace
} // namespace cutivo
