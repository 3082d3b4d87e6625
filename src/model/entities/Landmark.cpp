/*
 * Defines the landmark's to-one accessors to its body-part photograph and its mole.
 */
#include "model/entities/Landmark.h"

#include "model/entities/BodyPartImage.h"
#include "model/entities/Mole.h"

namespace cutivo {

CUTIVO_TO_ONE_IMPL(Landmark, BodyPartImage, bodyPartImage, setBodyPartImage)
CUTIVO_TO_ONE_IMPL(Landmark, Mole, mole, setMole)

} // namespace cutivo
