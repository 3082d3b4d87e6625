// moleaccuracy [--runs N] [--size WxH] [--tolerance PX] [--scene NAME]
// Runs the mole engine on generated photograph pairs of every kind of scene and difficulty and
// prints a Markdown table of pair precision and recall, recall of new and gone moles, how many
// moles the detector found, and how well the body mask covers the body.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/testing/AccuracyReport.h"

namespace {

// Upper bound for --runs, and the range allowed for each side of --size.
constexpr int kMaxRuns = 1000;
constexpr int kMinSide = 200;
constexpr int kMaxSide = 4000;

// Values used when an option is not given: 6 runs of 600 by 900 pixel pairs, a 5 pixel tolerance,
// and every scene.
struct Arguments {
    int runs = 6;
    cv::Size size{600, 900};
    double tolerance = 5.0;
    std::string scene;
};

// Accepts only whole base-10 text within [low, high]. strtol must consume at least one character
// and stop at the terminating NUL, so "", "12abc" and "3.5" fail. value is left unchanged on
// failure.
bool parseInt(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < low || parsed > high) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

// Every option takes a value, so an option given last without one fails, and so does any unknown
// argument. A repeated option keeps its last value.
bool parseArguments(int argc, char** argv, Arguments& parsed) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        const char* value = argv[++i];
        bool ok = true;
        if (arg == "--runs") {
            ok = parseInt(value, 1, kMaxRuns, parsed.runs);
        } else if (arg == "--size") {
            int w = 0;
            int h = 0;
            // The text is split at its first 'x': "600x900" gives "600" and "900", and each side
            // must lie in 200..4000.
            const char* x = std::strchr(value, 'x');
            ok = x != nullptr && parseInt(std::string(value, x).c_str(), kMinSide, kMaxSide, w) &&
                 parseInt(x + 1, kMinSide, kMaxSide, h);
            parsed.size = {w, h};
        } else if (arg == "--tolerance") {
            int px = 0;
            // The tolerance is taken as whole pixels from 1 to 100 and stored as a double.
            ok = parseInt(value, 1, 100, px);
            parsed.tolerance = px;
        } else if (arg == "--scene") {
            // Any text is accepted here. A name that matches no scenario simply leaves every cell
            // unmeasured.
            parsed.scene = value;
        } else {
            ok = false;
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!parseArguments(argc, argv, arguments)) {
        std::fprintf(stderr, "usage: moleaccuracy [--runs N] [--size WxH] [--tolerance PX] "
                             "[--scene NAME]\n");
        return 2;
    }
    std::vector<cutivo::AccuracyReport::Cell> cells;
    // One cell is measured for each difficulty and scenario pair. Progress goes to stderr so that
    // stdout holds only the report.
    for (const auto& difficulty : cutivo::AccuracyReport::difficulties()) {
        for (const auto& scenario : cutivo::AccuracyReport::scenarios()) {
            if (!arguments.scene.empty() && scenario.name != arguments.scene) {
                continue;
            }
            cells.push_back(cutivo::AccuracyReport::measure(scenario, difficulty, arguments.runs,
                                                            arguments.size, arguments.tolerance));
            std::fprintf(stderr, "%s / %s done\n", scenario.name.c_str(), difficulty.name.c_str());
        }
    }
    std::printf("Generated pairs of %dx%d pixels, %d per row; a returned end counts within %.0f "
                "pixels of the truth.\n\n",
                arguments.size.width, arguments.size.height, arguments.runs, arguments.tolerance);
    std::fputs(cutivo::AccuracyReport::table(cells).c_str(), stdout);
    std::printf("\nWhere the engine's design stops:\n\n%s",
                cutivo::AccuracyReport::limits(cells).c_str());
    // With --scene the single-condition section is skipped, so the run ends after the main table.
    if (!arguments.scene.empty()) {
        return 0;
    }
    std::vector<cutivo::AccuracyReport::Cell> conditions;
    // The single-condition rows always use the first scenario in the list.
    const auto torso = cutivo::AccuracyReport::scenarios().front();
    for (const auto& difficulty : cutivo::AccuracyReport::singleConditions()) {
        conditions.push_back(cutivo::AccuracyReport::measure(torso, difficulty, arguments.runs,
                                                             arguments.size, arguments.tolerance));
        std::fprintf(stderr, "%s done\n", difficulty.name.c_str());
    }
    std::printf("\nOne condition at a time (%s):\n\n", torso.name.c_str());
    std::fputs(cutivo::AccuracyReport::table(conditions, false).c_str(), stdout);
    std::printf("\n%s", cutivo::AccuracyReport::limits(conditions).c_str());
    return 0;
}
