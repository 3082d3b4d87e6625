#pragma once

#include <QImage>

#include "bridge/MatchedMolePair.h"

namespace cutivo {

class MoleMatching;

// One mole match of two full-size photographs, free of widgets and safe to run off the main
// thread: both are scaled for matching, the engine pairs their moles through its entry, and
// every pair gets its crop on both full-size photographs.
class MoleMatchRun {
public:
    // Left is the reference (earlier) photograph, right the moving one.
    static MoleMatchResult run(const QImage& left, const QImage& right);

    // The pairs of a finished engine run, by descending score; equal scores keep the engine's
    // order, the same on both sides.
    static std::vector<MatchedMolePair> pairsOf(const MoleMatching& engine);
};

} // namespace cutivo
