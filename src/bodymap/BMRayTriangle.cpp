/*
 * Intersects a ray with a triangle in two steps, the plane hit and then a barycentric check, and
 * gives the unit face normal from the corner winding.
 */
#include "bodymap/BMRayTriangle.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace cutivo {

std::optional<float> BMRayTriangle::intersect(const glm::vec3& p0, const glm::vec3& d,
                                              const glm::vec3& a, const glm::vec3& b,
                                              const glm::vec3& c) {
    const glm::vec3 u = b - a;
    const glm::vec3 v = c - a;
    const glm::vec3 n = glm::cross(u, v);
    if (n == glm::vec3(0.0f))
        return std::nullopt;
    const float denominator = glm::dot(n, d);
    if (std::fabs(denominator) < 1e-8f)
        return std::nullopt;
    // r has no upper bound here; the hierarchy's candidate is what drops r >= 1.
    const float r = -glm::dot(n, p0 - a) / denominator;
    if (r < 0.0f)
        return std::nullopt;
    const glm::vec3 w = (p0 + r * d) - a;
    const float uv = glm::dot(u, v);
    const float uu = glm::dot(u, u);
    const float vv = glm::dot(v, v);
    const float wu = glm::dot(w, u);
    const float wv = glm::dot(w, v);
    // det equals minus |u x v|^2, so it is nonzero whenever n is. sigma and tau are the hit's
    // coordinates along u and v, and the negated test also rejects NaN.
    const float det = uv * uv - uu * vv;
    const float sigma = (uv * wv - vv * wu) / det;
    const float tau = (uv * wu - uu * wv) / det;
    if (!(sigma >= 0.0f && sigma <= 1.0f && tau >= 0.0f && sigma + tau <= 1.0f))
        return std::nullopt;
    return r;
}

glm::vec3 BMRayTriangle::unitNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    return glm::normalize(glm::cross(b - a, c - a));
}

} // namespace cutivo
