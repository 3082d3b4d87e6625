#pragma once

#include "bodymap/BMMapFrame.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace cutivo {

// A body mesh as shared vertices and one or more triangle index lists (levels of detail that
// use the same vertices), each with its place on the 2D body map. The compact stored form.
struct BMIndexedMesh {
    struct Level {
        BMMapFrame frame2D;
        std::vector<std::uint32_t> indices; // three per triangle
    };

    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> texels;
    std::vector<Level> levels;
};

} // namespace cutivo
