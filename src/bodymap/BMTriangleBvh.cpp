/*
 * Builds and searches a bounding-volume hierarchy over a triangle list. The constructor sets
 * near-degenerate slivers aside and splits the rest recursively at the median centroid. Nodes sit
 * in a flat array with the two children of a node side by side, and leaves point into the permuted
 * m_order. closestHit tests every sliver, then walks the tree nearer box first on a fixed stack,
 * pruning boxes entered beyond the candidate's limit, and keeps the smallest r below 1.
 */
#include "bodymap/BMTriangleBvh.h"

#include "bodymap/BMRayTriangle.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace cutivo {

namespace {

constexpr std::uint32_t kLeafSize = 4;
constexpr int kMaxDepth = 60;
constexpr float kSliverSineSquared = 1e-6f;
constexpr int kStackSize = 2 * kMaxDepth + 4;

} // namespace

BMTriangleBvh::BMTriangleBvh(std::span<const float> positions)
    : m_positions(positions) {
    const auto triangleCount = static_cast<std::uint32_t>(positions.size() / 9);
    std::vector<glm::vec3> centroids(triangleCount);
    glm::vec3 low(std::numeric_limits<float>::max());
    glm::vec3 high(std::numeric_limits<float>::lowest());
    for (std::uint32_t t = 0; t < triangleCount; ++t) {
        const glm::vec3 a = vertex(t, 0), b = vertex(t, 1), c = vertex(t, 2);
        centroids[t] = (a + b + c) / 3.0f;
        low = glm::min(low, glm::min(a, glm::min(b, c)));
        high = glm::max(high, glm::max(a, glm::max(b, c)));
        if (isSliver(t))
            m_slivers.push_back(t);
        else
            m_order.push_back(t);
    }
    // Every box is widened by 1e-4 of the mesh diagonal, and by at least 1e-4. Without this,
    // triangles lying in one axis plane would give a box with no thickness.
    const float extent = triangleCount ? glm::length(high - low) : 0.0f;
    m_padding = 1e-4f * std::max(extent, 1.0f);
    // With only slivers, or no triangles at all, there are no nodes, and closestHit checks the
    // sliver list alone.
    if (m_order.empty())
        return;
    m_nodes.emplace_back();
    buildNode(0, 0, static_cast<std::uint32_t>(m_order.size()), centroids, 0);
}

glm::vec3 BMTriangleBvh::vertex(std::uint32_t triangle, int corner) const {
    // Triangle t, corner c starts at float (3t + c) x 3; for example, triangle 2, corner 1 starts
    // at 21.
    const std::size_t at = (std::size_t(triangle) * 3 + std::size_t(corner)) * 3;
    return {m_positions[at], m_positions[at + 1], m_positions[at + 2]};
}

bool BMTriangleBvh::isSliver(std::uint32_t triangle) const {
    const glm::vec3 a = vertex(triangle, 0);
    const glm::vec3 u = vertex(triangle, 1) - a;
    const glm::vec3 v = vertex(triangle, 2) - a;
    const glm::vec3 n = glm::cross(u, v);
    const float scale = glm::dot(u, u) * glm::dot(v, v);
    // |u x v|^2 = |u|^2 |v|^2 sin^2 of the angle at a, so this flags angles whose sine is below
    // 1e-3. Because the test is negated, zero-length edges (scale 0) and NaN also count as
    // slivers.
    return !(glm::dot(n, n) > kSliverSineSquared * scale);
}

void BMTriangleBvh::setBounds(Node& node, std::uint32_t begin, std::uint32_t end) const {
    node.boxMin = glm::vec3(std::numeric_limits<float>::max());
    node.boxMax = glm::vec3(std::numeric_limits<float>::lowest());
    for (std::uint32_t i = begin; i < end; ++i) {
        for (int corner = 0; corner < 3; ++corner) {
            const glm::vec3 p = vertex(m_order[i], corner);
            node.boxMin = glm::min(node.boxMin, p);
            node.boxMax = glm::max(node.boxMax, p);
        }
    }
    node.boxMin -= glm::vec3(m_padding);
    node.boxMax += glm::vec3(m_padding);
}

void BMTriangleBvh::buildNode(std::uint32_t node, std::uint32_t begin, std::uint32_t end,
                              const std::vector<glm::vec3>& centroids, int depth) {
    setBounds(m_nodes[node], begin, end);
    if (end - begin <= kLeafSize || depth >= kMaxDepth) {
        m_nodes[node].firstOrLeftChild = begin;
        m_nodes[node].triangleCount = end - begin;
        return;
    }
    glm::vec3 low(std::numeric_limits<float>::max());
    glm::vec3 high(std::numeric_limits<float>::lowest());
    for (std::uint32_t i = begin; i < end; ++i) {
        low = glm::min(low, centroids[m_order[i]]);
        high = glm::max(high, centroids[m_order[i]]);
    }
    const glm::vec3 spread = high - low;
    // The split uses the axis with the largest centroid spread, with ties going to x, then y.
    // nth_element places the median at middle, so the two halves differ by at most one triangle.
    const int axis =
        spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
    const std::uint32_t middle = begin + (end - begin) / 2;
    std::nth_element(m_order.begin() + begin, m_order.begin() + middle, m_order.begin() + end,
                     [&](std::uint32_t lhs, std::uint32_t rhs) {
                         return centroids[lhs][axis] < centroids[rhs][axis];
                     });
    // Both children are appended together, so the right child is always left + 1. The node is
    // addressed by index because emplace_back may reallocate m_nodes.
    const auto left = static_cast<std::uint32_t>(m_nodes.size());
    m_nodes.emplace_back();
    m_nodes.emplace_back();
    m_nodes[node].firstOrLeftChild = left;
    m_nodes[node].triangleCount = 0;
    buildNode(left, begin, middle, centroids, depth + 1);
    buildNode(left + 1, middle, end, centroids, depth + 1);
}

void BMTriangleBvh::Candidate::consider(float r, std::uint32_t triangle) {
    // Hits at r >= 1 lie past the far end. Equal r goes to the lower triangle index, so the result
    // does not depend on the order in which triangles are tested.
    if (!(r < 1.0f))
        return;
    if (!best || r < best->r || (r == best->r && triangle < best->triangle))
        best = BMTriangleHit{r, triangle};
}

void BMTriangleBvh::testTriangle(std::uint32_t triangle, const glm::vec3& p0, const glm::vec3& d,
                                 Candidate& candidate) const {
    const auto r = BMRayTriangle::intersect(p0, d, vertex(triangle, 0), vertex(triangle, 1),
                                            vertex(triangle, 2));
    if (r)
        candidate.consider(*r, triangle);
}

std::optional<float> BMTriangleBvh::boxEntry(const Node& node, const glm::vec3& p0,
                                             const glm::vec3& d) {
    float entry = 0.0f;
    float exit = std::numeric_limits<float>::max();
    for (int axis = 0; axis < 3; ++axis) {
        // A ray parallel to this slab either stays inside it for every r or never enters it.
        if (d[axis] == 0.0f) {
            if (p0[axis] < node.boxMin[axis] || p0[axis] > node.boxMax[axis])
                return std::nullopt;
            continue;
        }
        // Example: p0.x = 0, d.x = 2 and a box from x 1 to 3 give 0.5 and 1.5. Because entry
        // starts at 0, a start inside the box returns 0, and boxes wholly behind the start are
        // rejected.
        float t0 = (node.boxMin[axis] - p0[axis]) / d[axis];
        float t1 = (node.boxMax[axis] - p0[axis]) / d[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        entry = std::max(entry, t0);
        exit = std::min(exit, t1);
        if (entry > exit)
            return std::nullopt;
    }
    return entry;
}

std::optional<BMTriangleHit> BMTriangleBvh::closestHit(const glm::vec3& p0,
                                                       const glm::vec3& d) const {
    Candidate candidate;
    for (const std::uint32_t triangle : m_slivers)
        testTriangle(triangle, p0, d, candidate);
    if (m_nodes.empty())
        return candidate.best;

    // Each popped inner node pushes at most two children, so occupancy grows by at most one per
    // level and stays within kStackSize for depth up to 60.
    std::array<std::uint32_t, kStackSize> stack{};
    int size = 0;
    // Boxes entered exactly at candidate.limit() are still searched.
    if (const auto entry = boxEntry(m_nodes[0], p0, d); entry && *entry <= candidate.limit())
        stack[size++] = 0;
    while (size > 0) {
        const Node& node = m_nodes[stack[--size]];
        if (node.triangleCount > 0) {
            for (std::uint32_t i = 0; i < node.triangleCount; ++i)
                testTriangle(m_order[node.firstOrLeftChild + i], p0, d, candidate);
            continue;
        }
        const std::uint32_t left = node.firstOrLeftChild;
        auto leftEntry = boxEntry(m_nodes[left], p0, d);
        auto rightEntry = boxEntry(m_nodes[left + 1], p0, d);
        const float limit = candidate.limit();
        const bool visitLeft = leftEntry && *leftEntry <= limit;
        const bool visitRight = rightEntry && *rightEntry <= limit;
        // Push the farther child first so the nearer one is searched first.
        if (visitLeft && visitRight) {
            const bool leftNearer = *leftEntry <= *rightEntry;
            stack[size++] = leftNearer ? left + 1 : left;
            stack[size++] = leftNearer ? left : left + 1;
        } else if (visitLeft) {
            stack[size++] = left;
        } else if (visitRight) {
            stack[size++] = left + 1;
        }
    }
    return candidate.best;
}

} // namespace cutivo
