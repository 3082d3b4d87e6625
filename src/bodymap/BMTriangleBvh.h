#pragma once

#include "bodymap/BMTriangleHit.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cutivo {

// Bounding-volume hierarchy over a triangle list. It answers exactly what a scan of every
// triangle in array order answers: the smallest ray parameter below 1, the lowest triangle
// index among equal parameters. Boxes are padded so that rounding in the triangle test can
// never place an accepted hit outside its box, and sliver triangles, whose barycentric test is
// ill-conditioned, are tested on every query.
class BMTriangleBvh {
public:
    // `positions` holds x, y, z per vertex, three vertices per triangle; it must outlive the
    // hierarchy.
    explicit BMTriangleBvh(std::span<const float> positions);

    std::optional<BMTriangleHit> closestHit(const glm::vec3& p0, const glm::vec3& d) const;

    std::size_t nodeCount() const { return m_nodes.size(); }

private:
    struct Node {
        glm::vec3 boxMin;
        glm::vec3 boxMax;
        std::uint32_t firstOrLeftChild = 0;
        std::uint32_t triangleCount = 0; // 0 for an inner node
    };

    struct Candidate {
        std::optional<BMTriangleHit> best;
        void consider(float r, std::uint32_t triangle);
        float limit() const { return best ? best->r : 1.0f; }
    };

    glm::vec3 vertex(std::uint32_t triangle, int corner) const;
    bool isSliver(std::uint32_t triangle) const;
    void buildNode(std::uint32_t node, std::uint32_t begin, std::uint32_t end,
                   const std::vector<glm::vec3>& centroids, int depth);
    void setBounds(Node& node, std::uint32_t begin, std::uint32_t end) const;
    void testTriangle(std::uint32_t triangle, const glm::vec3& p0, const glm::vec3& d,
                      Candidate& candidate) const;
    static std::optional<float> boxEntry(const Node& node, const glm::vec3& p0, const glm::vec3& d);

    std::span<const float> m_positions;
    float m_padding = 0.0f;
    std::vector<Node> m_nodes;
    std::vector<std::uint32_t> m_order;
    std::vector<std::uint32_t> m_slivers;
};

} // namespace cutivo
