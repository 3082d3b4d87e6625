#pragma once

#include <cstdint>

namespace cutivo {

// The nearest accepted ray hit: its ray parameter and the triangle's index in array order.
struct BMTriangleHit {
    float r = 0.0f;
    std::uint32_t triangle = 0;
};

} // namespace cutivo
