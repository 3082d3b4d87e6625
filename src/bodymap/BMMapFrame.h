#pragma once

namespace cutivo {

// Where a body sits on the 2D body map: pixel columns and rows of the body's extent and the
// column of the body's centre line. Mole positions on the map are stored in this frame and
// travel to the platform and the phone, so the frames of the bodies are fixed.
struct BMMapFrame {
    int leftBoundary2D = 0;
    int rightBoundary2D = 0;
    int topBoundary2D = 0;
    int bottomBoundary2D = 0;
    int centerX2D = 0;

    // The male bodies (full and reduced).
    static constexpr BMMapFrame male() { return {49, 468, 22, 1159, 259}; }
    // The female bodies (full and reduced).
    static constexpr BMMapFrame female() { return {43, 481, 28, 1165, 259}; }

    friend bool operator==(const BMMapFrame&, const BMMapFrame&) = default;
};

} // namespace cutivo
