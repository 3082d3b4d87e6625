/*
 * Decides whether an OpenGL 3.2 core context with a 24-bit depth buffer can be had, by creating
 * and then discarding an off-screen surface and context in the requested format. That probe runs
 * at most once per run, and its result is cached. The failure-forcing environment variable is read
 * again on every call and takes precedence over the cache. check() logs the outcome, and
 * messageFor() turns either failure into the same translated text.
 */
#include "ui/bodymap/BMGlContextCheck.h"

#include "log/Log.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <optional>

namespace cutivo {

namespace {

constexpr int kMajor = 3;
constexpr int kMinor = 2;

// Any other value, including an unset variable, means no forced failure.
BMGlContextCheck::Result forcedFailure() {
    const QByteArray forced = qgetenv(BMGlContextCheck::kForceFailureVariable);
    if (forced == "pixel-format")
        return BMGlContextCheck::Result::NoPixelFormat;
    if (forced == "context")
        return BMGlContextCheck::Result::NoContext;
    return BMGlContextCheck::Result::Ok;
}

bool formatFits(const QSurfaceFormat& format) {
    // For example, 4.1 passes on the major version and 3.2 on the minor, while 3.1 fails; the
    // depth buffer must also reach 24 bits.
    const bool version = format.majorVersion() > kMajor ||
                         (format.majorVersion() == kMajor && format.minorVersion() >= kMinor);
    return version && format.depthBufferSize() >= 24;
}

BMGlContextCheck::Result tryNewContext() {
    QOffscreenSurface surface;
    surface.setFormat(BMGlContextCheck::requestedFormat());
    surface.create();
    // An unusable surface is reported as a pixel-format failure, kept apart from a context that
    // cannot be created or made current.
    if (!surface.isValid())
        return BMGlContextCheck::Result::NoPixelFormat;
    QOpenGLContext context;
    context.setFormat(BMGlContextCheck::requestedFormat());
    if (!context.create() || !context.makeCurrent(&surface))
        return BMGlContextCheck::Result::NoContext;
    // This is the format the context actually got, which can differ from the request; a lower
    // version or a shallower depth is reported as a pixel-format failure.
    const QSurfaceFormat obtained = context.format();
    context.doneCurrent();
    return formatFits(obtained) ? BMGlContextCheck::Result::Ok
                                : BMGlContextCheck::Result::NoPixelFormat;
}

BMGlContextCheck::Result tryContext() {
    if (forcedFailure() != BMGlContextCheck::Result::Ok)
        return forcedFailure();
    // The display's answer does not change while the program runs: it is asked once (making
    // and dropping a context costs every screen with a body map a noticeable moment).
    static std::optional<BMGlContextCheck::Result> known;
    if (!known)
        known = tryNewContext();
    return *known;
}

} // namespace

QSurfaceFormat BMGlContextCheck::requestedFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(kMajor, kMinor);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    format.setSamples(6);
    format.setSwapInterval(1);
    return format;
}

BMGlContextCheck::Result BMGlContextCheck::check() {
    const Result result = tryContext();
    if (result == Result::NoPixelFormat)
        LOG_ERROR("No OpenGL pixel format");
    else if (result == Result::NoContext)
        LOG_ERROR("Failed to create context");
    return result;
}

QString BMGlContextCheck::messageFor(Result result) {
    // Both failure kinds share one message; only Ok gives an empty string.
    if (result == Result::Ok)
        return {};
    return QCoreApplication::translate(
        "BMViewMac", "The 3D body map cannot be shown: this computer offers no OpenGL 3.2 "
                     "drawing surface.");
}

} // namespace cutivo
