#pragma once

#include "bodymap/BMMeshData.h"
#include "bodymap/BMTriangleHit.h"

#include <optional>

namespace cutivo::testing {

// The reference search: every triangle in array order, the smallest r below 1, the first
// triangle on ties.
std::optional<BMTriangleHit> linearRayScan(const BMMeshData& mesh, const glm::vec3& p0,
                                           const glm::vec3& d);

} // namespace cutivo::testing
