#pragma once

#include <QImage>

#include "model/entities/EntityAccessors.h"
#include "model/store/ManagedObject.h"

namespace cutivo {

// A body-side landmark picture of the body map.
class LandmarkItem : public ManagedObject {
public:
    static constexpr const char* kEntityName = "LandmarkItem";

    CUTIVO_ATTR_PICTURE(data, setData)
    CUTIVO_ATTR_INT(order, setOrder, 0)
    CUTIVO_ATTR_INT(side, setSide, 0)
};

} // namespace cutivo
