/*
 * Locates a body site by sampling the front or back colour map at a mole's map position. The
 * colour, the side taken from the column and the facing together build the BodySite.
 * updateMoleBodySite copies that site's localised description and main-site text into the mole.
 */
#include "clinical/BodySiteLocator.h"

#include "bodymap/qt/BodyMapResources.h"
#include "bodymap/qt/BodySiteNames.h"
#include "log/Log.h"
#include "model/entities/Mole.h"

#include <QImage>

#include <cmath>

namespace cutivo {

namespace {

// Decoded once; QImage is implicitly shared and safe to read from several threads.
const QImage& colorMap(bool back) {
    // Each map is converted to RGB32 once, on first call, through function-local statics, so pixel
    // reads need no conversion per call.
    static const QImage front =
        BodyMapResources::colorMap(false).convertToFormat(QImage::Format_RGB32);
    static const QImage backMap =
        BodyMapResources::colorMap(true).convertToFormat(QImage::Format_RGB32);
    return back ? backMap : front;
}

} // namespace

std::optional<RgbColor> BodySiteLocator::colorAtPosition(const QImage& image, QPointF point) {
    // NaN, infinities and negatives are rejected before flooring, so the int conversion only sees
    // non-negative finite values.
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || point.x() < 0 || point.y() < 0)
        return std::nullopt;
    const double column = std::floor(point.x());
    const double row = std::floor(point.y());
    // Checked after flooring: on a 512-wide map, x = 511.7 reads column 511, while 512.0 is
    // outside.
    if (column >= image.width() || row >= image.height())
        return std::nullopt;
    const QRgb pixel = image.pixel(int(column), int(row));
    return RgbColor{std::uint8_t(qRed(pixel)), std::uint8_t(qGreen(pixel)),
                    std::uint8_t(qBlue(pixel))};
}

std::int64_t BodySiteLocator::viewerSideForColumn(double x, int mapWidth) {
    // The exact centre counts as left: on a 512-wide map, x = 256 gives left and 256.1 gives
    // right.
    return x > 0.5 * mapWidth ? BodySite::kSideRight : BodySite::kSideLeft;
}

BodySite BodySiteLocator::bodySiteForLocation(QPointF point, const Mole& mole) {
    const bool back = mole.facing() != 0;
    const QImage& map = colorMap(back);
    const std::optional<RgbColor> color = colorAtPosition(map, point);
    const std::int64_t facing = back ? BodySite::kFacingBack : BodySite::kFacingFront;
    // With no colour, the site is kNoSite with no side but keeps the facing, and
    // updateMoleBodySite then leaves the mole unchanged.
    const BodySite site =
        color ? BodySite::initWithColor(*color, viewerSideForColumn(point.x(), map.width()), facing)
              : BodySite::initWithBodySite(BodySite::kNoSite, BodySite::kSideNone, facing);
    LOG_INFO("{}", site.description());
    return site;
}

BodySite BodySiteLocator::bodySiteForMole(const Mole& mole) {
    return bodySiteForLocation(QPointF(mole.locationX(), mole.locationY()), mole);
}

bool BodySiteLocator::updateMoleBodySite(Mole& mole) {
    const BodySite site = bodySiteForMole(mole);
    if (site.bodySite() == BodySite::kNoSite)
        return false;
    mole.setBodySite(BodySiteNames::localizedDescription(site));
    mole.setBodySiteMain(QString::fromStdString(site.bodySiteMain()));
    return true;
}

} // namespace cutivo
