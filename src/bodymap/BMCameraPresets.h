/*
 * Holds one camera and target pair per body region, filled by the male() and female() factories. A
 * default-built value has every point at the origin, so presets are taken from a factory.
 */
#pragma once

#include <glm/vec3.hpp>

namespace cutivo {

// Camera position and target per body region that the 3D view flies to (body coordinates).
struct BMCameraPresets {
    // In each pair the camera point minus the target point gives the viewing vector, for example
    // about 0.51 for the male front chest.
    glm::vec3 defaultLeftPalmPositionCamera{0.0f}, defaultLeftPalmPositionTarget{0.0f};
    glm::vec3 defaultRightPalmPositionCamera{0.0f}, defaultRightPalmPositionTarget{0.0f};
    glm::vec3 defaultLeftArmPositionCamera{0.0f}, defaultLeftArmPositionTarget{0.0f};
    glm::vec3 defaultRightArmPositionCamera{0.0f}, defaultRightArmPositionTarget{0.0f};
    glm::vec3 defaultLeftFootPositionCamera{0.0f}, defaultLeftFootPositionTarget{0.0f};
    glm::vec3 defaultRightFootPositionCamera{0.0f}, defaultRightFootPositionTarget{0.0f};
    glm::vec3 defaultLeftLegPositionCamera{0.0f}, defaultLeftLegPositionTarget{0.0f};
    glm::vec3 defaultRightLegPositionCamera{0.0f}, defaultRightLegPositionTarget{0.0f};
    glm::vec3 defaultFrontTorsoPositionCamera{0.0f}, defaultFrontTorsoPositionTarget{0.0f};
    glm::vec3 defaultFrontChestPositionCamera{0.0f}, defaultFrontChestPositionTarget{0.0f};
    glm::vec3 defaultFrontTrunkPositionCamera{0.0f}, defaultFrontTrunkPositionTarget{0.0f};
    glm::vec3 defaultFrontHeadPositionCamera{0.0f}, defaultFrontHeadPositionTarget{0.0f};
    glm::vec3 defaultAddMolePositionCamera{0.0f}, defaultAddMolePositionTarget{0.0f};

    static BMCameraPresets male();
    static BMCameraPresets female();
};

} // namespace cutivo
