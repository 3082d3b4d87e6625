#pragma once

#include <cstdint>

namespace cutivo {

// An opaque 8-bit colour as read from a colour-map pixel.
struct RgbColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

} // namespace cutivo
