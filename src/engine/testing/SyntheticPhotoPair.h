#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace cutivo {

// How far the second photograph moves and bends away from the first.
enum class Deformation { Easy, Moderate, Hard };

// What the photograph shows: a back or chest, one arm, one leg, or both legs side by side with
// background between them.
enum class SceneKind { Torso, Arm, Leg, TwoLegs };

struct SyntheticPhotoOptions {
    int width = 800;
    int height = 1200;
    int moleCount = 50; // moles in the reference photograph, the gone ones included
    Deformation deformation = Deformation::Moderate;
    std::uint32_t seed = 1;
    SceneKind scene = SceneKind::Torso;
    int newMoles = 1;             // shown in the moving photograph only
    int goneMoles = 1;            // shown in the reference photograph only (counted in moleCount)
    bool hairAcrossMoles = false; // hairs may cross moles, and a few are drawn through them
    bool hardShadows = false;     // hard-edged cast shadows over the body
    bool strongLighting = false;  // a larger change of exposure, colour cast and light fall-off
};

// One mole of the generated body with its true position in both photographs (pixels). A mole
// missing from one photograph still has the position it would have there.
struct SyntheticMole {
    cv::Point2f reference;
    cv::Point2f moving;
    bool inReference = true;
    bool inMoving = true;
    bool grown = false;
    float radius = 0.0f; // longer semi-axis in the reference photograph
};

// Two photographs of the same body and the true correspondences between them.
struct SyntheticPhotoPair {
    cv::Mat reference; // 8-bit blue-green-red
    cv::Mat moving;
    cv::Mat referenceBody; // 8-bit, 255 where the body is
    cv::Mat movingBody;
    std::vector<SyntheticMole> moles;
};

} // namespace cutivo
