/*
 * Assigns each source quad a body-part group and turns a triangle's group into a body-site code
 * for one chart view. For each quad it sums, over its four corners, the skinning weights falling
 * on each group and keeps the heaviest group. A triangle is mapped back to its quad by integer
 * division. Construction needs influences for every quad corner. Triangle indices must come in
 * quad order, trianglesPerQuad triangles per quad.
 */
#include "BodyRegions.h"

#include <glm/geometric.hpp>

#include <array>
#include <map>

namespace cutivo {

namespace {

// Above this height the front of the head is scalp rather than face.
constexpr float kHairline = 0.962f;
// Least z of a head triangle's unit normal for the front view to count it as face. Flatter or
// sideways-facing triangles stay scalp.
constexpr float kFaceNormalZ = 0.3f;

bool startsWithAny(const std::string& name, std::initializer_list<const char*> prefixes) {
    for (const char* prefix : prefixes)
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

} // namespace

// Prefixes are tested in this order and the first match wins. A bone matching none of them falls
// to Head.
BodyRegions::Group BodyRegions::groupForBone(const std::string& bone) {
    if (startsWithAny(bone, {"neck"}))
        return Group::Neck;
    if (startsWithAny(bone, {"spine01", "spine02", "breast", "clavicle"}))
        return Group::UpperTrunk;
    if (startsWithAny(bone, {"spine03", "spine04", "spine05"}))
        return Group::LowerTrunk;
    if (startsWithAny(bone, {"root", "pelvis"}))
        return Group::Pelvis;
    if (startsWithAny(bone, {"shoulder", "upperarm"}))
        return Group::Arm;
    if (startsWithAny(bone, {"lowerarm"}))
        return Group::Forearm;
    if (startsWithAny(bone, {"wrist", "metacarpal", "finger"}))
        return Group::Hand;
    if (startsWithAny(bone, {"upperleg"}))
        return Group::Thigh;
    if (startsWithAny(bone, {"lowerleg"}))
        return Group::Leg;
    if (startsWithAny(bone, {"foot", "toe"}))
        return Group::Foot;
    return Group::Head;
}

BodyRegions::BodyRegions(const MakeHumanBody& body, int trianglesPerQuad)
    : m_trianglesPerQuad(trianglesPerQuad) {
    for (const auto& quad : body.quads) {
        std::map<Group, float> weights;
        for (const int v : quad.positions)
            for (const auto& influence : body.influences[std::size_t(v)])
                weights[groupForBone(influence.bone)] += influence.weight;
        // std::map visits groups in enum order and the comparison is strict, so on a tie the
        // earlier group wins. A quad with no influences at all stays Head.
        Group best = Group::Head;
        float bestWeight = -1.0f;
        for (const auto& [group, weight] : weights) {
            if (weight > bestWeight) {
                best = group;
                bestWeight = weight;
            }
        }
        m_quadGroups.push_back(best);
    }
}

BodyRegions::Group BodyRegions::groupOfTriangle(int triangle) const {
    // With 8 triangles per quad, triangle 17 belongs to quad 17 / 8 = 2.
    return m_quadGroups[std::size_t(triangle / m_trianglesPerQuad)];
}

int BodyRegions::siteOfTriangle(int triangle, const BMMeshData& mesh,
                                ChartRenderer::View view) const {
    const bool front = view == ChartRenderer::View::Front;
    switch (groupOfTriangle(triangle)) {
    case Group::Head: {
        const std::size_t v = std::size_t(triangle) * 3;
        const glm::vec3 a = mesh.vertex(v), b = mesh.vertex(v + 1), c = mesh.vertex(v + 2);
        const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
        // The normal follows the winding of the triangle's three vertices. A head triangle is face
        // only in the front view, facing forward with its centroid below the hairline. Every other
        // head triangle, including all head triangles of the other views, gets 11.
        const bool face = front && n.z > kFaceNormalZ && (a.y + b.y + c.y) / 3.0f < kHairline;
        return face ? 10 : 11;
    }
    case Group::Neck:
        return 6;
    case Group::UpperTrunk:
        return front ? 5 : 4;
    case Group::LowerTrunk:
        return front ? 3 : 4;
    case Group::Pelvis:
        return 12;
    case Group::Arm:
        return 9;
    case Group::Forearm:
        return 8;
    case Group::Hand:
        return 7;
    case Group::Thigh:
        return 2;
    case Group::Leg:
        return 1;
    case Group::Foot:
        return 0;
    }
    return -1;
}

} // namespace cutivo
