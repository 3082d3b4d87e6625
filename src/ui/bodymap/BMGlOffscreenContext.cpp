/*
 * Keeps a single off-screen surface and context, created lazily in a function-local static.
 * makeCurrent() builds them on its first call, and a post routine registered on success tears them
 * down when the application object goes. After a failed creation, or after the pair has been
 * closed, makeCurrent() returns false without trying again.
 */
#include "ui/bodymap/BMGlOffscreenContext.h"

#include "log/Log.h"
#include "ui/bodymap/BMGlContextCheck.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <memory>

namespace cutivo {

namespace {

struct Offscreen {
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    // Set after a failed creation, so the error is logged once and creation is not attempted
    // again.
    bool failed = false;
    // Released with the application: never made again.
    bool closed = false;
};

Offscreen& offscreen() {
    static Offscreen instance;
    return instance;
}

// Before the application object takes the display connection with it.
void release() {
    Offscreen& o = offscreen();
    if (o.context)
        o.context->doneCurrent();
    // The context is dropped before the surface it was current on.
    o.context.reset();
    o.surface.reset();
    o.closed = true;
}

bool create(Offscreen& o) {
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(BMGlContextCheck::requestedFormat());
    surface->create();
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(BMGlContextCheck::requestedFormat());
    if (!surface->isValid() || !context->create()) {
        LOG_ERROR("3D body map: no OpenGL context for drawing");
        return false;
    }
    o.surface = std::move(surface);
    o.context = std::move(context);
    // Registered only after a successful creation, so the routine runs only when there is
    // something to free.
    qAddPostRoutine(release);
    return true;
}

} // namespace

bool BMGlOffscreenContext::makeCurrent() {
    Offscreen& o = offscreen();
    if (!o.context) {
        if (o.failed || o.closed)
            return false;
        if (!create(o)) {
            o.failed = true;
            return false;
        }
    }
    // A failed makeCurrent is logged on each call and does not set failed, so later calls try it
    // again.
    if (!o.context->makeCurrent(o.surface.get())) {
        LOG_ERROR("3D body map: the OpenGL context cannot be made current");
        return false;
    }
    return true;
}

void BMGlOffscreenContext::doneCurrent() {
    if (QOpenGLContext* c = offscreen().context.get())
        c->doneCurrent();
}

QOpenGLContext* BMGlOffscreenContext::context() {
    return offscreen().context.get();
}

} // namespace cutivo
