/*
 * Turns the light's position 0.5 rad about the y axis, keeps w at 1, and aims the spot back at the
 * origin.
 */
#include "ui/bodymap/BMBodyLight.h"

#include <cmath>

namespace cutivo {

void BMBodyLight::rotate() {
    constexpr float kAngle = 0.5f;
    const float c = std::cos(kAngle), s = std::sin(kAngle);
    const glm::vec4 p = position;
    position = {p.x * c + p.z * s, p.y, p.z * c - p.x * s, 1.0f};
    spotDirection = -glm::vec3(position);
}

} // namespace cutivo
