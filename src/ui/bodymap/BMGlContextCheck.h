#pragma once

#include <QString>
#include <QSurfaceFormat>

namespace cutivo {

// Whether the 3D body map can draw on this machine: an OpenGL 3.2 core context with the
// surface the view asks for. Failures are logged as "No OpenGL pixel format" (no suitable
// surface) or "Failed to create context".
//
// The environment variable CUTIVO_BODYMAP_GL_FAILURE set to "pixel-format" or "context" makes
// the check fail that way, so the fallback can be seen and tested on a machine whose OpenGL
// works.
class BMGlContextCheck {
public:
    enum class Result { Ok, NoPixelFormat, NoContext };

    static constexpr const char* kForceFailureVariable = "CUTIVO_BODYMAP_GL_FAILURE";

    // Core profile 3.2, 24-bit colour, 8-bit alpha, 24-bit depth, 6 samples, swap interval 1.
    static QSurfaceFormat requestedFormat();
    // Tries a context with the requested format once; logs the failure.
    static Result check();
    static QString messageFor(Result result);
};

} // namespace cutivo
