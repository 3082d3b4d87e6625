#pragma once

#include "bodymap/BodySite.h"
#include "bodymap/RgbColor.h"

#include <QPointF>

#include <cstdint>
#include <optional>

class QImage;

namespace cutivo {

class Mole;

// Finds the body site under a position of the 2D body map by reading the colour of the shipped
// colour maps there. Only male maps exist; they serve every patient.
class BodySiteLocator {
public:
    // The colour of pixel (x, y), origin top-left, the point's components truncated to pixel
    // indices; none outside the image.
    static std::optional<RgbColor> colorAtPosition(const QImage& image, QPointF point);

    // The viewer's side of a map column before mirroring: 1 strictly right of the centre line.
    static std::int64_t viewerSideForColumn(double x, int mapWidth);

    static BodySite bodySiteForLocation(QPointF point, const Mole& mole);
    static BodySite bodySiteForMole(const Mole& mole);

    // Writes the located site's texts into the mole, unless no site lies there; the mole keeps
    // its previous texts then. Does not save.
    static bool updateMoleBodySite(Mole& mole);
};

} // namespace cutivo
