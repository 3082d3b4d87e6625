#pragma once

#include "model/entities/SyncEntity.h"

namespace cutivo {

// Picture bytes of a record; `url` is the picture's platform path (empty until uploaded).
class ImageData : public SyncEntity {
public:
    static constexpr const char* kEntityName = "ImageData";

    CUTIVO_ATTR_TEXT(url, setUrl)
    CUTIVO_ATTR_PICTURE(data, setData)

    // A placeholder's bytes are still only on the platform.
    bool isPlaceholder() const { return !url().isEmpty() && value(QStringLiteral("data")).isNull(); }
};

} // namespace cutivo
