#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace cutivo {

// How far the second photograph moves and bends away from the first.
enum class Deformation { Easy, Moderate, Hard };

struct SyntheticPhotoOptions {
    int width = 800;
    int height = 1200;
    int moleCount = 50;
    Deformation deformation = Deformation::Moderate;
    std::uint32_t seed = 1;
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
    std::vector<SyntheticMole> moles;
};

} // namespace cutivo
