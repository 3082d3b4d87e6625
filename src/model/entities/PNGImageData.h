#pragma once

#include "model/entities/ImageData.h"

namespace cutivo {

class Image;

// Drawing bytes: an image's annotation or a user's signature.
class PNGImageData : public ImageData {
public:
    static constexpr const char* kEntityName = "PNGImageData";

    CUTIVO_TO_ONE(Image, annotationImage, setAnnotationImage)
    CUTIVO_TO_ONE(User, user, setUser)

    // An annotation whose bytes are still on the platform; already in step with it.
    static PNGImageData* PNGPlaceholderImageDataForImage(Image* image, const QString& url);
};

} // namespace cutivo
