#pragma once

#include "MakeHumanBody.h"

#include <glm/mat4x4.hpp>

#include <map>
#include <string>
#include <vector>

namespace cutivo {

// Poses the body by linear blend skinning: each listed bone turns about its head joint, its
// descendants follow, and every vertex blends the transforms of the bones that weigh on it.
class BodyPoser {
public:
    struct Turn {
        std::string bone;
        glm::vec3 axis;
        float radians;
    };

    explicit BodyPoser(const MakeHumanBody& body);
    std::vector<glm::vec3> pose(const std::vector<Turn>& turns) const;
    // Where the head joint of `bone` lands in the pose.
    glm::vec3 joint(const std::vector<Turn>& turns, const std::string& bone) const;

private:
    glm::mat4 globalTransform(const std::string& bone,
                              const std::map<std::string, glm::mat4>& local,
                              std::map<std::string, glm::mat4>& cache) const;

    const MakeHumanBody& m_body;
};

} // namespace cutivo
