#pragma once

#include <opencv2/core.hpp>

#include "engine/MoleDetectionMacWrapper.h"
#include "engine/testing/SyntheticPhotoPair.h"

namespace cutivo {

// How well a matching result agrees with the true correspondences of a generated pair.
struct MatchAccuracy {
    int returnedPairs = 0;
    int correctPairs = 0; // returned pairs whose both ends lie near one true mole's positions
    int truePairs = 0;    // moles shown in both photographs
    int foundPairs = 0;   // of those, the ones some correct returned pair names

    double precision() const;
    double recall() const;

    // Compares the wrapper's two arrays (fractions of the image sizes) with the truth, allowing
    // `tolerance` pixels on each side.
    static MatchAccuracy evaluate(const MoleDetectionMacWrapper::TupleArrays& result,
                                  const SyntheticPhotoPair& truth, double tolerance);
};

} // namespace cutivo
