#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

namespace cutivo {

// The picture sizes of mole matching: total-body photographs are scaled down before the engine
// sees them, and every matched mole gets a square crop of the full-size photograph.
class MatchPictureUtil {
public:
    // A portrait (or square) photograph wider than 600 becomes 600 wide, a landscape one wider
    // than 800 becomes 800 wide, both keeping their proportions; other sizes stay.
    static QSize sizeForFBI(QSize size);
    // The photograph drawn into `sizeForFBI` with smooth interpolation; null stays null.
    static QImage imageConvertForFBI(const QImage& picture);

    // The square around (x, y), given as fractions of the width and height: its side is
    // 0.16 of the width, centred on the point, in the picture's pixels (origin top-left).
    // Empty for a null picture or a point that is not a finite number.
    static QRect cropRectForSource(QSize picture, double x, double y);
    // That square cut out of the picture; the parts of it outside the picture are transparent,
    // so a crop near an edge keeps its size and the mole its place in it.
    static QImage cropImageFromSource(const QImage& picture, double x, double y);
};

} // namespace cutivo
