#pragma once

#include <opencv2/core.hpp>

#include "engine/MoleDetectionMacWrapper.h"
#include "engine/MoleMatching.h"
#include "engine/testing/SyntheticPhotoPair.h"

namespace cutivo {

// How well a matching result agrees with the true correspondences of a generated pair.
struct MatchAccuracy {
    int returnedPairs = 0;
    int correctPairs = 0; // returned pairs whose both ends lie near one true mole's positions
    int truePairs = 0;    // moles shown in both photographs
    int foundPairs = 0;   // of those, the ones some correct returned pair names
    int newMoles = 0;     // moles shown in the moving photograph only
    int newFound = 0;     // of those, the ones some correct returned pair names
    int goneMoles = 0;    // moles shown in the reference photograph only
    int goneFound = 0;
    int shownMoles = 0;    // moles shown, counted once per photograph that shows them
    int detectedMoles = 0; // of those, the ones the detector found (when measured)

    double precision() const;
    double recall() const;
    double newRecall() const;
    double goneRecall() const;
    double detectionRecall() const;
    MatchAccuracy& operator+=(const MatchAccuracy& other);

    // Compares the wrapper's two arrays (fractions of the image sizes) with the truth, allowing
    // `tolerance` pixels on each side. A new or gone mole counts as found when a returned pair
    // has its shown side at the mole and its predicted side where the mole would be.
    static MatchAccuracy evaluate(const MoleDetectionMacWrapper::TupleArrays& result,
                                  const SyntheticPhotoPair& truth, double tolerance);
    // The same, adding how many of the shown moles the engine's detector found at all.
    static MatchAccuracy evaluate(const MoleDetectionMacWrapper::TupleArrays& result,
                                  const MoleMatching& engine, const SyntheticPhotoPair& truth,
                                  double tolerance);
};

} // namespace cutivo
