#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <optional>
#include <vector>

namespace cutivo {

// What a pair of a mole match is: seen on both photographs (a landmark of the first pairing or a
// mole paired later), only on the moving (right) photograph, or only on the reference (left) one.
enum class MolePairKind { Landmark, Mole, New, Gone };

// One pair of a mole match as the compare screen shows it. Positions are fractions of the
// photograph's width and height from the top-left; the change figures are the engine's
// normalised measures (0..1 over the run).
struct MatchedMolePair {
    MolePairKind kind = MolePairKind::Mole;
    QPointF reference;
    QPointF moving;
    float score = 0.0f;
    double change = 0.0;
    double area = 0.0;
    double diameter = 0.0;
    double blue = 0.0;
    double green = 0.0;
    double red = 0.0;
    // Relative growth of the mole's outline area from the left to the right photograph
    // (0.5: half as large again); none where a side has no measured outline.
    std::optional<double> growth;

    bool seenOnBoth() const { return kind == MolePairKind::Landmark || kind == MolePairKind::Mole; }
};

// The outcome of one run: the pairs by descending score, so index i names the same pair on both
// photographs, in both crop lists and in the table; the crops of both full-size photographs.
struct MoleMatchResult {
    std::vector<MatchedMolePair> pairs;
    QList<QImage> leftCrops;
    QList<QImage> rightCrops;
    double engineSeconds = 0.0;
    double totalSeconds = 0.0;
};

} // namespace cutivo
