/*
 * Fills the per-region camera and target pairs for the two body models, and each factory sets
 * every field declared in the header. Within each model, left and right presets mirror each other
 * in x: for example, the male palm cameras sit at x ±0.22 with targets at ±0.161. The front torso
 * and add-mole pairs are the same for both models.
 */
#include "bodymap/BMCameraPresets.h"

namespace cutivo {

BMCameraPresets BMCameraPresets::male() {
    BMCameraPresets p;
    p.defaultLeftPalmPositionCamera = {0.22f, 0.55f, 1.2f};
    p.defaultLeftPalmPositionTarget = {0.161f, 0.55f, 0.0f};
    p.defaultRightPalmPositionCamera = {-0.22f, 0.55f, 1.2f};
    p.defaultRightPalmPositionTarget = {-0.161f, 0.55f, 0.0f};
    // The arm camera and target lie on opposite sides of x = 0 (0.1 against -0.055), so the view
    // looks across the body's centre line.
    p.defaultLeftArmPositionCamera = {0.1f, 0.55f, 1.1f};
    p.defaultLeftArmPositionTarget = {-0.055f, 0.7f, 0.0f};
    p.defaultRightArmPositionCamera = {-0.1f, 0.55f, 1.1f};
    p.defaultRightArmPositionTarget = {0.055f, 0.7f, 0.0f};
    p.defaultLeftFootPositionCamera = {0.1f, 0.08f, 0.5f};
    p.defaultLeftFootPositionTarget = {-0.055f, 0.058f, 0.0134f};
    p.defaultRightFootPositionCamera = {-0.1f, 0.08f, 0.5f};
    p.defaultRightFootPositionTarget = {0.055f, 0.058f, 0.0134f};
    p.defaultLeftLegPositionCamera = {0.1f, 0.25f, 0.5f};
    p.defaultLeftLegPositionTarget = {-0.055f, 0.3f, 0.0f};
    p.defaultRightLegPositionCamera = {-0.1f, 0.25f, 0.5f};
    p.defaultRightLegPositionTarget = {0.055f, 0.3f, 0.0f};
    // This pair is about 2.21 apart (dx 0.22, dy 0.12, dz 2.2), which is inside the 0.1 to 2.5
    // range slideCamera clamps to.
    p.defaultFrontTorsoPositionCamera = {0.22f, 0.62f, 2.2f};
    p.defaultFrontTorsoPositionTarget = {0.0f, 0.5f, 0.0f};
    p.defaultFrontChestPositionCamera = {0.0f, 0.62f, 0.5f};
    p.defaultFrontChestPositionTarget = {0.0f, 0.72f, 0.0f};
    p.defaultFrontTrunkPositionCamera = {0.0f, 0.52f, 0.4f};
    p.defaultFrontTrunkPositionTarget = {0.0f, 0.62f, 0.0f};
    p.defaultFrontHeadPositionCamera = {0.0f, 0.9f, 0.6f};
    p.defaultFrontHeadPositionTarget = {0.0f, 0.93f, 0.016f};
    p.defaultAddMolePositionCamera = {0.0f, 0.62f, 1.0f};
    p.defaultAddMolePositionTarget = {0.0f, 0.5f, 0.0f};
    return p;
}

BMCameraPresets BMCameraPresets::female() {
    BMCameraPresets p;
    p.defaultLeftPalmPositionCamera = {0.22f, 0.55f, 1.2f};
    p.defaultLeftPalmPositionTarget = {0.162f, 0.55f, 0.005f};
    p.defaultRightPalmPositionCamera = {-0.22f, 0.55f, 1.2f};
    p.defaultRightPalmPositionTarget = {-0.162f, 0.55f, 0.005f};
    p.defaultLeftArmPositionCamera = {0.1f, 0.7f, 1.1f};
    p.defaultLeftArmPositionTarget = {-0.055f, 0.68f, 0.0f};
    p.defaultRightArmPositionCamera = {-0.1f, 0.7f, 1.1f};
    p.defaultRightArmPositionTarget = {0.055f, 0.68f, 0.0f};
    // The female feet and legs place the camera at z 1.0, where the male ones use 0.5.
    p.defaultLeftFootPositionCamera = {0.1f, 0.08f, 1.0f};
    p.defaultLeftFootPositionTarget = {0.059f, 0.055f, -0.015f};
    p.defaultRightFootPositionCamera = {-0.1f, 0.08f, 1.0f};
    p.defaultRightFootPositionTarget = {-0.059f, 0.055f, -0.015f};
    p.defaultLeftLegPositionCamera = {0.1f, 0.25f, 1.0f};
    p.defaultLeftLegPositionTarget = {-0.055f, 0.3f, 0.0f};
    p.defaultRightLegPositionCamera = {-0.1f, 0.25f, 1.0f};
    p.defaultRightLegPositionTarget = {0.055f, 0.3f, 0.0f};
    p.defaultFrontTorsoPositionCamera = {0.22f, 0.62f, 2.2f};
    p.defaultFrontTorsoPositionTarget = {0.0f, 0.5f, 0.0f};
    // The female chest, trunk and head cameras sit at z 0.9, where the male ones use 0.5, 0.4 and
    // 0.6.
    p.defaultFrontChestPositionCamera = {0.0f, 0.62f, 0.9f};
    p.defaultFrontChestPositionTarget = {0.0f, 0.72f, 0.0f};
    p.defaultFrontTrunkPositionCamera = {0.0f, 0.52f, 0.9f};
    p.defaultFrontTrunkPositionTarget = {0.0f, 0.62f, 0.0f};
    p.defaultFrontHeadPositionCamera = {0.0f, 1.05f, 0.9f};
    p.defaultFrontHeadPositionTarget = {0.0f, 0.92f, -0.016f};
    p.defaultAddMolePositionCamera = {0.0f, 0.62f, 1.0f};
    p.defaultAddMolePositionTarget = {0.0f, 0.5f, 0.0f};
    return p;
}

} // namespace cutivo
