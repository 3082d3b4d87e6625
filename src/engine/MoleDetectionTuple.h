#pragma once

namespace cutivo {

// One detected point of a matching run: position as fractions of the processed image size
// (origin top-left) and the pair score 0..1.
struct MoleDetectionTuple {
    float xPoint = 0.0f;
    float yPoint = 0.0f;
    float score = 0.0f;
};

} // namespace cutivo
