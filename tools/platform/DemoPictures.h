#pragma once

#include <cstdint>
#include <vector>

#include <QImage>
#include <QPointF>

namespace cutivo::platform {

// One mole of a generated back photograph pair, in pixels of each photograph.
struct DemoBackMole {
    QPointF earlier;
    QPointF later;
    bool inEarlier = true;
    bool inLater = true;
    double radius = 0.0;
};

struct DemoBackPair {
    QImage earlier;
    QImage later;
    std::vector<DemoBackMole> moles;
};

// Generated pictures for the demo practice.
class DemoPictures {
public:
    // A close-up of one mole on skin: clinical (plain light) or dermoscopic (round field,
    // magnified, with a pigment network).
    static QImage moleCloseUp(std::uint32_t seed, bool dermoscopic);
    // Two photographs of the same back, the body shifted and slightly bent in the later one,
    // with the true position of every mole in both.
    static DemoBackPair backPair(std::uint32_t seed, int moleCount);
};

} // namespace cutivo::platform
