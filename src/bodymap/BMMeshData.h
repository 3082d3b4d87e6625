#pragma once

#include "bodymap/BMMapFrame.h"
#include "bodymap/BMTriangleBvh.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <memory>
#include <vector>

namespace cutivo {

// One body mesh as a triangle list (vertices 3k, 3k+1, 3k+2 form triangle k), with its place
// on the 2D body map and its ray-search hierarchy. Immutable once made; share it through
// std::shared_ptr<const BMMeshData>.
class BMMeshData {
public:
    // positions: x, y, z per vertex; texels: u, v per vertex; normals: x, y, z per vertex.
    BMMeshData(std::vector<float> positions, std::vector<float> texels, std::vector<float> normals,
               BMMapFrame frame2D);
    BMMeshData(const BMMeshData&) = delete;
    BMMeshData& operator=(const BMMeshData&) = delete;

    // The 2 x 2 x 2 cube around the origin, 12 triangles, outward normals.
    static std::shared_ptr<const BMMeshData> unitCube();

    int numberOfVertices() const { return static_cast<int>(m_positions.size() / 3); }
    std::size_t triangleCount() const { return m_positions.size() / 9; }
    const float* positions() const { return m_positions.data(); }
    const float* texels() const { return m_texels.data(); }
    const float* normals() const { return m_normals.data(); }
    glm::vec3 vertex(std::size_t index) const;
    const BMMapFrame& frame2D() const { return m_frame2D; }
    const BMTriangleBvh& bvh() const { return m_bvh; }

private:
    std::vector<float> m_positions;
    std::vector<float> m_texels;
    std::vector<float> m_normals;
    BMMapFrame m_frame2D;
    BMTriangleBvh m_bvh;
};

} // namespace cutivo
