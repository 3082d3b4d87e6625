#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/testing/MatchAccuracy.h"
#include "engine/testing/SyntheticPhotoPair.h"

namespace cutivo {

// Runs the engine on generated photograph pairs of several kinds of scene and difficulties and
// tabulates how its pairs, new and gone moles agree with the truth.
class AccuracyReport {
public:
    struct Scenario {
        std::string name;
        SceneKind scene = SceneKind::Torso;
        int minMoles = 0; // moles in the reference photograph, gone ones included
        int maxMoles = 0;
        int newMoles = 1;
        int goneMoles = 1;
    };
    struct Difficulty {
        std::string name;
        Deformation deformation = Deformation::Moderate;
        bool hairAcrossMoles = false;
        bool hardShadows = false;
        bool strongLighting = false;
    };
    struct Cell {
        std::string scenario;
        std::string difficulty;
        int runs = 0;
        MatchAccuracy accuracy;
        double bodyOverlap = 0.0; // mean intersection over union of engine and true body masks
        int bodyMissed = 0;       // photographs whose body mask overlaps the body by under 0.6
        int photographs = 0;
    };

    static std::vector<Scenario> scenarios();
    static std::vector<Difficulty> difficulties();
    // Moderate movement with one harder condition at a time, to tell their effects apart.
    static std::vector<Difficulty> singleConditions();
    static SyntheticPhotoOptions optionsFor(const Scenario& scenario, const Difficulty& difficulty,
                                            std::uint32_t seed, cv::Size size);
    // `runs` generated pairs of one scenario and difficulty, scored at `tolerance` pixels.
    static Cell measure(const Scenario& scenario, const Difficulty& difficulty, int runs,
                        cv::Size size, double tolerance);
    // Markdown table, one row per cell and, when asked, one summary row per difficulty.
    static std::string table(const std::vector<Cell>& cells, bool summary = true);
    // One line per cell where the engine's own design stops: the body mask misses the body in
    // at least half the photographs, or the detector finds under 80 % of the moles shown.
    static std::string limits(const std::vector<Cell>& cells);
    // Intersection over union of two 8-bit masks (non-zero counts); 0 when both are empty.
    static double overlap(const cv::Mat& a, const cv::Mat& b);
};

} // namespace cutivo
