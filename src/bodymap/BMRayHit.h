#pragma once

#include <glm/vec3.hpp>

namespace cutivo {

// Result of casting a ray onto the body: the hit point and the hit triangle's unit normal,
// both zero when nothing was hit.
struct BMRayHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    bool success = false;
};

} // namespace cutivo
