#pragma once

namespace cutivo {

// Where a body mesh sits on the 2D body map: pixel columns and rows of the body's extent and
// the column of the body's centre line.
struct BMMapFrame {
    int leftBoundary2D = 0;
    int rightBoundary2D = 0;
    int topBoundary2D = 0;
    int bottomBoundary2D = 0;
    int centerX2D = 0;

    friend bool operator==(const BMMapFrame&, const BMMapFrame&) = default;
};

} // namespace cutivo
