/*
 * Measures how well the mole engine matches synthetic photograph pairs and writes the results as a
 * markdown table. For one scenario and difficulty, measure generates seeded pairs with
 * SyntheticPhotoGenerator and runs MoleDetectionMacWrapper on each. It adds up MatchAccuracy and
 * compares both engine body masks with the true ones. table formats these cells and can add
 * per-difficulty totals, and limits lists the cells whose body masks or detection fell short.
 * scenarios, difficulties and singleConditions supply the preset inputs for measure.
 */
#include "engine/testing/AccuracyReport.h"

#include <cstdio>
#include <map>

#include "engine/MoleDetectionMacWrapper.h"
#include "engine/testing/SyntheticPhotoGenerator.h"

namespace cutivo {

namespace {

// A body mask overlapping the true body by less than this missed it (a mask that covers the whole
// photograph overlaps a body filling half of it by about one half).
constexpr double kBodyFound = 0.6;

std::string formatShare(int part, int whole) {
    // A whole of 0 prints "-" instead of dividing by zero. 3 of 4 prints "0.75 (3/4)".
    if (whole == 0) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f (%d/%d)", static_cast<double>(part) / whole, part,
                  whole);
    return text;
}

std::string formatRow(const AccuracyReport::Cell& cell) {
    const MatchAccuracy& a = cell.accuracy;
    char overlap[64];
    std::snprintf(overlap, sizeof overlap, "%.2f", cell.photographs == 0 ? 0.0 : cell.bodyOverlap);
    // Columns follow the header written by table: pair precision, then recall of pairs, new, gone
    // and detected moles, then mean overlap, then masks missed out of photographs. A cell without
    // photographs prints an overlap of 0.00.
    return "| " + cell.scenario + " | " + cell.difficulty + " | " + std::to_string(cell.runs) +
           " | " + formatShare(a.correctPairs, a.returnedPairs) + " | " +
           formatShare(a.foundPairs, a.truePairs) + " | " + formatShare(a.newFound, a.newMoles) +
           " | " + formatShare(a.goneFound, a.goneMoles) + " | " +
           formatShare(a.detectedMoles, a.shownMoles) + " | " + overlap + " | " +
           std::to_string(cell.bodyMissed) + "/" + std::to_string(cell.photographs) + " |\n";
}

} // namespace

std::vector<AccuracyReport::Scenario> AccuracyReport::scenarios() {
    return {
        {"torso", SceneKind::Torso, 25, 35, 1, 1},
        {"few moles", SceneKind::Torso, 2, 6, 1, 0},
        {"many moles", SceneKind::Torso, 150, 150, 1, 1},
        {"new only", SceneKind::Torso, 4, 8, 1, 0},
        {"gone only", SceneKind::Torso, 4, 8, 0, 1},
        {"arm", SceneKind::Arm, 10, 16, 1, 1},
        {"leg", SceneKind::Leg, 14, 22, 1, 1},
        {"two legs", SceneKind::TwoLegs, 16, 24, 1, 1},
    };
}

std::vector<AccuracyReport::Difficulty> AccuracyReport::difficulties() {
    return {
        {"easy", Deformation::Easy, false, false, false},
        {"moderate", Deformation::Moderate, true, false, false},
        {"hard", Deformation::Hard, true, true, true},
    };
}

std::vector<AccuracyReport::Difficulty> AccuracyReport::singleConditions() {
    return {
        {"moderate movement only", Deformation::Moderate, false, false, false},
        {"hard movement only", Deformation::Hard, false, false, false},
        {"+ hairs across moles", Deformation::Moderate, true, false, false},
        {"+ hard shadows", Deformation::Moderate, false, true, false},
        {"+ strong lighting", Deformation::Moderate, false, false, true},
    };
}

SyntheticPhotoOptions AccuracyReport::optionsFor(const Scenario& scenario,
                                                 const Difficulty& difficulty, std::uint32_t seed,
                                                 cv::Size size) {
    SyntheticPhotoOptions options;
    options.width = size.width;
    options.height = size.height;
    // spread counts the allowed mole totals inclusively and must be at least 1. For torso, 25 to
    // 35 gives a spread of 11. Seed 1000 gives 7000 % 11 = 4, so 29 moles, and seed 1001 gives
    // 7007 % 11 = 0, so 25. A spread of 1, as in many moles, always gives 150.
    const int spread = scenario.maxMoles - scenario.minMoles + 1;
    options.moleCount = scenario.minMoles + static_cast<int>((seed * 7u) % spread);
    options.newMoles = scenario.newMoles;
    options.goneMoles = scenario.goneMoles;
    options.scene = scenario.scene;
    options.deformation = difficulty.deformation;
    options.hairAcrossMoles = difficulty.hairAcrossMoles;
    options.hardShadows = difficulty.hardShadows;
    options.strongLighting = difficulty.strongLighting;
    options.seed = seed;
    return options;
}

std::string AccuracyReport::limits(const std::vector<Cell>& cells) {
    std::string text;
    for (const Cell& cell : cells) {
        const std::string name = cell.scenario + ", " + cell.difficulty + ": ";
        // Flags a cell when at least half of its masks missed the body; 2 of 4 photographs is
        // enough.
        if (cell.photographs > 0 && cell.bodyMissed * 2 >= cell.photographs) {
            text += "- " + name + "the body mask missed the body in " +
                    std::to_string(cell.bodyMissed) + " of " + std::to_string(cell.photographs) +
                    " photographs, so moles there are not looked for\n";
        }
        const MatchAccuracy& a = cell.accuracy;
        // Cells showing no moles are skipped, so recall is only judged when there is something to
        // find.
        if (a.shownMoles > 0 && a.detectionRecall() < 0.8) {
            text += "- " + name + "the detector found " +
                    formatShare(a.detectedMoles, a.shownMoles) + " of the moles shown\n";
        }
    }
    return text;
}

double AccuracyReport::overlap(const cv::Mat& a, const cv::Mat& b) {
    // Empty masks or masks of different sizes count as no overlap.
    if (a.empty() || b.empty() || a.size() != b.size()) {
        return 0.0;
    }
    // Intersection over union of the nonzero pixels: two 100-pixel masks sharing 50 pixels give 50
    // / 150 = 0.33. If neither mask has a nonzero pixel, the result is 0.
    const int both = cv::countNonZero((a != 0) & (b != 0));
    const int either = cv::countNonZero((a != 0) | (b != 0));
    return either == 0 ? 0.0 : static_cast<double>(both) / either;
}

AccuracyReport::Cell AccuracyReport::measure(const Scenario& scenario, const Difficulty& difficulty,
                                             int runs, cv::Size size, double tolerance) {
    Cell cell;
    cell.scenario = scenario.name;
    cell.difficulty = difficulty.name;
    double overlapSum = 0.0;
    for (int run = 0; run < runs; ++run) {
        // Seeds count up from 1000, so equal arguments give the same photographs on every call.
        // Run k of every cell uses seed 1000 + k.
        const auto seed = static_cast<std::uint32_t>(1000 + run);
        const SyntheticPhotoPair pair =
            SyntheticPhotoGenerator(optionsFor(scenario, difficulty, seed, size)).generate();
        // A fresh wrapper for each run, so no object carries over from the previous pair.
        MoleDetectionMacWrapper wrapper;
        const auto result = wrapper.findMolesForImage(pair.reference, pair.moving);
        cell.accuracy += MatchAccuracy::evaluate(result, wrapper.wrapped, pair, tolerance);
        // Each run adds two photographs, reference and moving, so photographs ends at twice runs.
        for (const auto& [engineMask, trueMask] :
             {std::pair{wrapper.wrapped.refImageBodyMask, pair.referenceBody},
              std::pair{wrapper.wrapped.movImageBodyMask, pair.movingBody}}) {
            const double o = overlap(engineMask, trueMask);
            overlapSum += o;
            cell.bodyMissed += o < kBodyFound ? 1 : 0;
            ++cell.photographs;
        }
        ++cell.runs;
    }
    // bodyOverlap is a mean over photographs, not over runs.
    cell.bodyOverlap = cell.photographs == 0 ? 0.0 : overlapSum / cell.photographs;
    return cell;
}

std::string AccuracyReport::table(const std::vector<Cell>& cells, bool summary) {
    std::string text = "| scene | difficulty | runs | pair precision | pair recall | new recall "
                       "| gone recall | moles detected | body mask IoU | body missed |\n"
                       "|---|---|---|---|---|---|---|---|---|---|\n";
    // The map gathers totals by difficulty name, while order keeps the names in first-seen order,
    // since the map itself iterates alphabetically.
    std::map<std::string, Cell> byDifficulty;
    std::vector<std::string> order;
    for (const Cell& cell : cells) {
        text += formatRow(cell);
        auto [it, inserted] = byDifficulty.try_emplace(cell.difficulty);
        if (inserted) {
            order.push_back(cell.difficulty);
            it->second.scenario = "**all**";
            it->second.difficulty = cell.difficulty;
        }
        Cell& total = it->second;
        total.runs += cell.runs;
        total.accuracy += cell.accuracy;
        // Overlap is stored as a mean, so it is weighted back into a sum here and divided again
        // below. 0.8 over 4 photographs and 0.5 over 2 give (3.2 + 1.0) / 6 = 0.7.
        total.bodyOverlap += cell.bodyOverlap * cell.photographs;
        total.bodyMissed += cell.bodyMissed;
        total.photographs += cell.photographs;
    }
    // Without summary, the loop runs over an empty list and only the per-cell rows are returned.
    for (const std::string& name : summary ? order : std::vector<std::string>{}) {
        // A copy, so dividing the overlap leaves the map's sums untouched.
        Cell total = byDifficulty[name];
        total.bodyOverlap = total.photographs == 0 ? 0.0 : total.bodyOverlap / total.photographs;
        text += formatRow(total);
    }
    return text;
}

} // namespace cutivo
