#pragma once

#include "model/entities/SyncEntity.h"

namespace cutivo {

class BodyPartImage;
class Mole;

// A mole's position on a body-part photograph.
class Landmark : public SyncEntity {
public:
    static constexpr const char* kEntityName = "Landmark";

    CUTIVO_ATTR_DATE(date, setDate)
    CUTIVO_ATTR_REAL(x, setX)
    CUTIVO_ATTR_REAL(y, setY)
    CUTIVO_TO_ONE(BodyPartImage, bodyPartImage, setBodyPartImage)
    CUTIVO_TO_ONE(Mole, mole, setMole)

    // Absent until scored.
    QVariant score() const { return value(QStringLiteral("score")); }
    void setScore(const QVariant& v) { setValue(QStringLiteral("score"), v); }
};

} // namespace cutivo
