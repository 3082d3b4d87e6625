#pragma once

#include <glm/vec3.hpp>

#include <optional>

namespace cutivo {

// The ray-triangle test every ray query of the body map uses, kept in one compiled place so
// that every search computes bit-identical ray parameters.
class BMRayTriangle {
public:
    // Ray parameter r of the hit of the line P0 + r d with triangle (a, b, c): plane first, then
    // barycentric coordinates. None for a degenerate triangle, a parallel ray, r < 0 or a miss.
    static std::optional<float> intersect(const glm::vec3& p0, const glm::vec3& d,
                                          const glm::vec3& a, const glm::vec3& b,
                                          const glm::vec3& c);
    static glm::vec3 unitNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);
};

} // namespace cutivo
