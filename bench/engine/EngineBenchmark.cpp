// Time per engine stage on generated 800 by 1200 photograph pairs with 50 and 150 moles, and
// the windowed detector against the full-size reference version.
#include <map>

#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include "engine/MoleDetector.h"
#include "engine/MoleMatching.h"
#include "engine/testing/ReferenceContrast.h"
#include "engine/testing/SyntheticPhotoGenerator.h"

namespace cutivo {
namespace {

// The generated pair together with both photographs already preprocessed, so the stages after
// preprocessing can be timed on their own.
struct Fixture {
    SyntheticPhotoPair pair;
    cv::Mat refProcessed;
    cv::Mat movProcessed;
};

// Fixtures are cached by mole count for the whole process and built on first request; every
// benchmark calls this before its loop, so generating and preprocessing are never timed.
const Fixture& fixtureFor(int moles) {
    static std::map<int, Fixture> fixtures;
    auto found = fixtures.find(moles);
    if (found == fixtures.end()) {
        SyntheticPhotoOptions options;
        options.width = 800;
        options.height = 1200;
        options.moleCount = moles;
        options.deformation = Deformation::Moderate;
        // The fixed seed gives the same pair on every run, so the results can be compared between
        // runs.
        options.seed = 7;
        Fixture fixture;
        fixture.pair = SyntheticPhotoGenerator(options).generate();
        fixture.refProcessed = MoleDetector::preprocessImage(fixture.pair.reference);
        fixture.movProcessed = MoleDetector::preprocessImage(fixture.pair.moving);
        // The fixture is moved into the map, and the iterator to the new entry stands in for the
        // failed find.
        found = fixtures.emplace(moles, std::move(fixture)).first;
    }
    return found->second;
}

void BM_Preprocess(benchmark::State& state) {
    const Fixture& f = fixtureFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Only the reference photograph is preprocessed in each iteration.
        benchmark::DoNotOptimize(MoleDetector::preprocessImage(f.pair.reference));
    }
}

void BM_BodyMask(benchmark::State& state) {
    const Fixture& f = fixtureFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(MoleDetector::makeBodyMask(f.refProcessed));
    }
}

// Shared by the windowed and full-size benchmarks, which differ only in the contrast measure
// passed in; everything else about the detection is the same.
void detect(benchmark::State& state, MoleDetector::ContrastMeasure measure) {
    const Fixture& f = fixtureFor(static_cast<int>(state.range(0)));
    MoleDetection detection;
    ContourList contours;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            MoleDetector::detectMoles(f.refProcessed, detection, contours, measure));
    }
    // contours is refilled on each iteration, so the counter is the number of contours left by the
    // last run.
    state.counters["moles"] = static_cast<double>(contours.size());
}

void BM_DetectWindowed(benchmark::State& state) {
    detect(state, &MoleDetector::windowedContrast);
}

void BM_DetectFullSize(benchmark::State& state) {
    detect(state, &ReferenceContrast::literalContrast);
}

// Detection of both photographs, initial pairing, outlier rejection and completion.
void matchMoles(benchmark::State& state, bool fullSize) {
    const Fixture& f = fixtureFor(static_cast<int>(state.range(0)));
    size_t pairs = 0;
    for (auto _ : state) {
        // A new engine in each iteration is given the fixture's processed photographs before
        // matching, so every iteration starts from the same preprocessed inputs.
        MoleMatching engine(f.pair.reference, f.pair.moving);
        if (fullSize) {
            // The full-size run replaces both the contrast and the mole measure with the reference
            // versions.
            engine.contrastMeasure = &ReferenceContrast::literalContrast;
            engine.moleMeasure = &ReferenceContrast::literalMoleMeasure;
        }
        engine.refImageProcessed = f.refProcessed;
        engine.movingImageProcessed = f.movProcessed;
        PointList matchedRef, matchedMov, unmatchedRef, unmatchedMov;
        engine.matchMoles(matchedRef, matchedMov, unmatchedRef, unmatchedMov);
        // The pair count kept is the one from the last iteration.
        pairs = engine.scores.size();
    }
    state.counters["pairs"] = static_cast<double>(pairs);
}

void BM_MatchMoles(benchmark::State& state) {
    matchMoles(state, false);
}

void BM_MatchMolesFullSize(benchmark::State& state) {
    matchMoles(state, true);
}

// The per-candidate contrast alone, over every candidate blob of a processed photograph.
void contrastOfCandidates(benchmark::State& state, MoleDetector::ContrastMeasure measure) {
    const Fixture& f = fixtureFor(static_cast<int>(state.range(0)));
    cv::Mat grey;
    cv::cvtColor(f.refProcessed, grey, cv::COLOR_BGR2GRAY);
    cv::Mat candidates;
    // Inverted threshold: pixels darker than 0.9 of the mean grey level become 255 and form the
    // candidate blobs.
    cv::threshold(grey, candidates, cv::mean(grey)[0] * 0.9, 255, cv::THRESH_BINARY_INV);
    ContourList contours;
    cv::findContours(candidates, contours, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
    // Drops blobs whose area is at most 1 and blobs whose bounding box has a side of 50 pixels or
    // more; the rest are the candidates measured.
    std::erase_if(contours, [](const Contour& c) {
        const cv::RotatedRect box = cv::minAreaRect(c);
        return cv::contourArea(c) <= 1 || std::max(box.size.width, box.size.height) >= 50;
    });
    for (auto _ : state) {
        for (const Contour& contour : contours) {
            // The box centre is computed again in each iteration, so minAreaRect is part of the
            // time of both measures.
            benchmark::DoNotOptimize(measure(contour, grey, cv::minAreaRect(contour).center));
        }
    }
    state.counters["candidates"] = static_cast<double>(contours.size());
}

void BM_ContrastWindowed(benchmark::State& state) {
    contrastOfCandidates(state, &MoleDetector::windowedContrast);
}

void BM_ContrastFullSize(benchmark::State& state) {
    contrastOfCandidates(state, &ReferenceContrast::literalContrast);
}

// The whole engine run (preprocessing, detection, pairing, completion) in wall-clock time,
// beside the time it must stay under.
void BM_RunMatching(benchmark::State& state) {
    const Fixture& f = fixtureFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MoleMatching engine(f.pair.reference, f.pair.moving);
        // Unlike BM_MatchMoles, the engine starts from the raw pair, so preprocessing is part of
        // this time.
        benchmark::DoNotOptimize(engine.runMatching());
    }
    // The limit is only reported beside the measured time; nothing here compares the two.
    state.counters["limit_ms"] = 150;
}

// Each stage runs once with 50 moles and once with 150, each on its own cached fixture.
BENCHMARK(BM_Preprocess)->Arg(50)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BodyMask)->Arg(50)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectWindowed)->Arg(50)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectFullSize)->Arg(50)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContrastWindowed)->Arg(50)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContrastFullSize)->Arg(50)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchMoles)->Arg(50)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchMolesFullSize)->Arg(50)->Arg(150)->Unit(benchmark::kMillisecond);
// Real time with the process's CPU time, so the time spent in other threads of the process is
// counted too.
BENCHMARK(BM_RunMatching)
    ->Arg(50)
    ->Arg(150)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace
} // namespace cutivo

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
