#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>

namespace cutivo {

// The artwork of the viewing parts, drawn rather than shipped: the "drag_drop" placeholder,
// the "download_image" stand-in for a missing thumbnail and the three zoom icons.
class ViewerArtwork {
public:
    enum class Icon { ZoomOut, ZoomIn, ZoomReset };

    // A picture of `size` points drawn at `pixelRatio`.
    static QImage dragDropPlaceholder(QSize size, qreal pixelRatio);
    static QImage downloadImage(QSize size, qreal pixelRatio);
    static QIcon icon(Icon which);
};

} // namespace cutivo
