#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/MoleMatching.h"

namespace cutivo {

// The pairs of a finished matching run in the engine's own order (landmarks first), each with
// what it is and how much the mole changed, for screens and scripts that show change.
class MatchPairs {
public:
    struct Pair {
        // "landmark" and "mole": detected in both photographs; "new": only in the moving one;
        // "gone": only in the reference one. A new or gone mole's other side is predicted.
        std::string kind;
        cv::Point2f reference; // fractions of the processed image sizes
        cv::Point2f moving;
        double change = 0.0; // combined change value, 0..1
        double area = 0.0;   // the normalised change measures, 0..1
        double diameter = 0.0;
        double blue = 0.0;
        double green = 0.0;
        double red = 0.0;
        float score = 0.0f;
        float referenceScore = 0.0f;
        float movingScore = 0.0f;
    };

    static std::vector<Pair> of(const MoleMatching& engine);
};

} // namespace cutivo
