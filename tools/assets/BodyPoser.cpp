/*
 * Poses a rest mesh from a bone hierarchy. Each Turn is a rotation about its bone's head; turns
 * are gathered into one local matrix per bone. A bone's global transform is its parent's global
 * times its own local, memoised per call. joint returns where one bone's head ends up. pose skins
 * every vertex by the weighted sum of its bones' global transforms, leaving vertices without
 * influences at rest.
 */
#include "BodyPoser.h"

#include <glm/gtc/matrix_transform.hpp>

namespace cutivo {

BodyPoser::BodyPoser(const MakeHumanBody& body)
    : m_body(body) {}

glm::mat4 BodyPoser::globalTransform(const std::string& bone,
                                     const std::map<std::string, glm::mat4>& local,
                                     std::map<std::string, glm::mat4>& cache) const {
    // The cache holds each bone's global transform, so shared ancestors are computed once per
    // call.
    if (const auto cached = cache.find(bone); cached != cache.end())
        return cached->second;
    glm::mat4 transform(1.0f);
    const auto found = m_body.bones.find(bone);
    // A bone not in the map, or one without a parent, starts from identity; a turn on a bone
    // therefore also moves every descendant.
    if (found != m_body.bones.end() && !found->second.parent.empty())
        transform = globalTransform(found->second.parent, local, cache);
    if (const auto own = local.find(bone); own != local.end())
        transform = transform * own->second;
    cache[bone] = transform;
    return transform;
}

glm::vec3 BodyPoser::joint(const std::vector<Turn>& turns, const std::string& bone) const {
    std::map<std::string, glm::mat4> local;
    for (const Turn& turn : turns) {
        // at() throws if a turn names a bone the body lacks.
        const glm::vec3 pivot = m_body.bones.at(turn.bone).head;
        // Translating to the pivot, rotating, and translating back turns the bone about its head
        // instead of the origin.
        glm::mat4 m = glm::translate(glm::mat4(1.0f), pivot);
        m = glm::rotate(m, turn.radians, turn.axis);
        m = glm::translate(m, -pivot);
        const auto [it, added] = local.try_emplace(turn.bone, m);
        if (!added)
            it->second = m * it->second;
    }
    std::map<std::string, glm::mat4> cache;
    return glm::vec3(globalTransform(bone, local, cache) *
                     glm::vec4(m_body.bones.at(bone).head, 1.0f));
}

std::vector<glm::vec3> BodyPoser::pose(const std::vector<Turn>& turns) const {
    std::map<std::string, glm::mat4> local;
    for (const Turn& turn : turns) {
        const glm::vec3 pivot = m_body.bones.at(turn.bone).head;
        glm::mat4 m = glm::translate(glm::mat4(1.0f), pivot);
        m = glm::rotate(m, turn.radians, turn.axis);
        m = glm::translate(m, -pivot);
        // Several turns of one bone apply in the order listed.
        const auto [it, added] = local.try_emplace(turn.bone, m);
        if (!added)
            it->second = m * it->second;
    }
    std::map<std::string, glm::mat4> cache;
    std::vector<glm::vec3> posed(m_body.positions.size());
    for (std::size_t v = 0; v < m_body.positions.size(); ++v) {
        const glm::vec4 rest(m_body.positions[v], 1.0f);
        if (m_body.influences[v].empty()) {
            posed[v] = m_body.positions[v];
            continue;
        }
        glm::vec4 blended(0.0f);
        // The weights are summed as given and not normalised here; the w component of the blend is
        // dropped.
        for (const auto& influence : m_body.influences[v])
            blended += influence.weight * (globalTransform(influence.bone, local, cache) * rest);
        posed[v] = glm::vec3(blended);
    }
    return posed;
}

} // namespace cutivo
