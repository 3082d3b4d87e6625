#pragma once

#include <QRect>

namespace cutivo {

class BodyPartImage;
class Image;

// Where a carousel item was dropped: a 20 by 20 point rectangle at the drop point, in the
// coordinates of the carousel's window.
class ImageCarouselDelegate {
public:
    virtual ~ImageCarouselDelegate() = default;
    virtual void didDropImageAtFrame(const QRect& frame, Image* image) = 0;
    virtual void didDropImageAtFrame(const QRect& frame, BodyPartImage* bodyPartImage) = 0;
};

} // namespace cutivo
