/*
 * Builds the immutable triangle-list mesh. The constructor takes ownership of the per-vertex float
 * arrays and then builds the ray-search hierarchy over the stored positions. unitCube assembles a
 * fixed 36-vertex cube once and hands out the same shared instance on every call.
 */
#include "bodymap/BMMeshData.h"

#include <array>
#include <utility>

namespace cutivo {

// m_bvh is declared after m_positions and built from it after the move, so the hierarchy reads
// this object's own storage. A copy would still be reading the original's positions, which is why
// copying is deleted.
BMMeshData::BMMeshData(std::vector<float> positions, std::vector<float> texels,
                       std::vector<float> normals, BMMapFrame frame2D)
    : m_positions(std::move(positions))
    , m_texels(std::move(texels))
    , m_normals(std::move(normals))
    , m_frame2D(frame2D)
    , m_bvh(m_positions) {}

// Vertex i occupies floats 3i to 3i+2, so index 2 reads positions[6], [7] and [8].
glm::vec3 BMMeshData::vertex(std::size_t index) const {
    return {m_positions[index * 3], m_positions[index * 3 + 1], m_positions[index * 3 + 2]};
}

std::shared_ptr<const BMMeshData> BMMeshData::unitCube() {
    struct Face {
        glm::vec3 normal;
        std::array<glm::vec3, 4> corners; // counter-clockwise seen from outside
    };
    static const std::array<Face, 6> kFaces = {{
        {{0, -1, 0}, {{{1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}}}},
        {{0, 1, 0}, {{{1, 1, 1}, {1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}}}},
        {{1, 0, 0}, {{{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}}}},
        {{-1, 0, 0}, {{{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}}},
        {{0, 0, 1}, {{{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}}},
        {{0, 0, -1}, {{{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}}},
    }};
    static const std::array<std::array<int, 3>, 2> kHalves = {{{0, 1, 2}, {0, 2, 3}}};
    static const std::array<std::array<float, 2>, 4> kCornerTexels = {
        {{1, 0}, {0, 0}, {0, 1}, {1, 1}}};

    // Each face quad is split into triangles (0,1,2) and (0,2,3), which keeps the
    // counter-clockwise winding, and every corner takes its face normal. That gives 6 faces x 2 x
    // 3 = 36 flat-shaded vertices; the lambda runs only on the first call.
    static const std::shared_ptr<const BMMeshData> cube = [] {
        std::vector<float> positions, texels, normals;
        for (const Face& face : kFaces) {
            for (const auto& half : kHalves) {
                for (const int corner : half) {
                    const glm::vec3& p = face.corners[static_cast<std::size_t>(corner)];
                    positions.insert(positions.end(), {p.x, p.y, p.z});
                    const auto& uv = kCornerTexels[static_cast<std::size_t>(corner)];
                    texels.insert(texels.end(), {uv[0], uv[1]});
                    normals.insert(normals.end(), {face.normal.x, face.normal.y, face.normal.z});
                }
            }
        }
        return std::make_shared<const BMMeshData>(std::move(positions), std::move(texels),
                                                  std::move(normals), BMMapFrame{});
    }();
    return cube;
}

} // namespace cutivo
