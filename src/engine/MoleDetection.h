#pragma once

#include <vector>

namespace cutivo {

// Result of one single-image detection: centroids as fractions of the image width and height,
// and one normalised score per kept mole, best first.
struct MoleDetection {
    std::vector<float> xMoles;
    std::vector<float> yMoles;
    std::vector<float> sorted_scores;
};

} // namespace cutivo
