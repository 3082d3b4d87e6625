#pragma once

class QOpenGLContext;

namespace cutivo {

// The one OpenGL context every 3D body-map view draws in, off screen, kept for the program's
// life and freed when the application object goes. Views draw into framebuffers of their own
// and show the frames as pictures, so no window is composed through OpenGL, and the driver
// compiles the shading once per program instead of once per view (a software renderer
// compiles per context, and that made every opening of a screen with a body map wait). Main
// thread only.
class BMGlOffscreenContext {
public:
    // Makes the context current, creating it on first use. False (logged once) when it cannot
    // be made.
    static bool makeCurrent();
    static void doneCurrent();
    // Null before the first makeCurrent() or when it failed.
    static QOpenGLContext* context();
};

} // namespace cutivo
