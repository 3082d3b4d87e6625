#pragma once

#include <QImage>
#include <QString>

namespace cutivo {

// The mole list's small pictures, drawn rather than shipped: the diagnosis-type icons, the
// pending-request marks ("reply_red_icon", "reply_white_icon") and "back_arrow". Unknown names
// give a null picture.
class MoleListArtwork {
public:
    static QImage icon(const QString& name, int sizePoints, qreal pixelRatio);
};

} // namespace cutivo
