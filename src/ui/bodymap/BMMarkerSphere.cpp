/*
 * Builds the unit marker sphere once as a flat triangle list. Each cell between two stacks and two
 * slices gives two triangles, except that the degenerate triangle at each pole is skipped.
 * positions() caches the result in a function-local static.
 */
#include "ui/bodymap/BMMarkerSphere.h"

#include <glm/gtc/constants.hpp>
#include <glm/vec3.hpp>

#include <cmath>

namespace cutivo {

namespace {

// The polar angle runs from 0 at the top (y = 1) to π at the bottom, so stack 8 of 16 lies on the
// equator. Slice kSlices gives azimuth 2π, the same point as slice 0, which closes the seam.
glm::vec3 spherePoint(int slice, int stack) {
    const float polar = glm::pi<float>() * float(stack) / float(BMMarkerSphere::kStacks);
    const float azimuth = glm::two_pi<float>() * float(slice) / float(BMMarkerSphere::kSlices);
    return {std::sin(polar) * std::cos(azimuth), std::cos(polar),
            std::sin(polar) * std::sin(azimuth)};
}

void addTriangle(std::vector<float>& out, const glm::vec3& a, const glm::vec3& b,
                 const glm::vec3& c) {
    for (const glm::vec3& v : {a, b, c})
        out.insert(out.end(), {v.x, v.y, v.z});
}

std::vector<float> buildSphere() {
    std::vector<float> out;
    // Counter-clockwise seen from outside, so back-face culling keeps the near half.
    for (int stack = 0; stack < BMMarkerSphere::kStacks; ++stack) {
        for (int slice = 0; slice < BMMarkerSphere::kSlices; ++slice) {
            const glm::vec3 a = spherePoint(slice, stack);
            const glm::vec3 b = spherePoint(slice + 1, stack);
            const glm::vec3 c = spherePoint(slice, stack + 1);
            const glm::vec3 d = spherePoint(slice + 1, stack + 1);
            // On stack 0 both a and b are the north pole, so abc would have no area; on the last
            // stack c and d are both the south pole, so bdc is skipped there.
            if (stack != 0)
                addTriangle(out, a, b, c);
            if (stack != BMMarkerSphere::kStacks - 1)
                addTriangle(out, b, d, c);
        }
    }
    return out;
}

} // namespace

const std::vector<float>& BMMarkerSphere::positions() {
    static const std::vector<float> sphere = buildSphere();
    return sphere;
}

} // namespace cutivo
