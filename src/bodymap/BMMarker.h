#pragma once

#include <glm/vec3.hpp>

namespace cutivo {

// One mole on the 3D body map.
struct BMMarker {
    static constexpr int kUnselected = 0;
    static constexpr int kSelected = 1;

    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
    // (x, y) pixel on the 2D body map and the side: +1 front, -1 back.
    glm::vec3 position2D{0.0f};
    float radius = 1.0f;
    int state = kUnselected;
};

} // namespace cutivo
