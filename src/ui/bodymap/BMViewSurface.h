#pragma once

#include "ui/bodymap/BMBodyRenderer.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QOpenGLContext;
class QOpenGLFramebufferObject;

namespace cutivo {

class BMViewController;

// The drawing surface of the 3D body map: advances the controller's animation and draws its
// scene at a nominal 30 frames a second, and hands pointer input to the controller in device
// pixels, origin at the bottom-left. Frames are drawn with OpenGL in the program's one
// off-screen context (BMGlOffscreenContext), multisampled, and shown as a picture, so the
// window around stays a plain window: a frame redraws this widget only. Everything runs on the
// main thread, so the camera, the flights and the markers need no lock.
class BMViewSurface : public QWidget {
    Q_OBJECT

public:
    BMViewSurface(BMViewController& controller, QWidget* parent = nullptr);
    ~BMViewSurface() override;

    // Stops the frame timer and frees the GPU objects.
    void cleanup();
    bool rendererReady() const { return m_renderer.isInitialized(); }
    // How many times the surface set up its drawing in a context.
    int setupCount() const { return m_renderer.setupCount(); }
    int framesDrawn() const { return m_framesDrawn; }
    // Called after every frame (start-to-first-frame measurements, tests).
    void setFrameObserver(std::function<void()> observer) { m_frameObserver = std::move(observer); }
    // Draws one frame at once; the GPU has finished it on return (frame-time measurements).
    void drawFrameNow();
    // A frame drawn now, in device pixels.
    QImage grabFramebuffer();
    // The context the frames are drawn in; null before the first frame.
    QOpenGLContext* context() const;
    // The pointer position of a widget point, as the controller takes it.
    QPointF toDevicePointer(const QPointF& widgetPoint) const;
    // The widget point of a controller pointer position.
    QPointF toWidgetPoint(const QPointF& devicePointer) const;

signals:
    // After any pointer event that reached the controller.
    void pointerHandled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    glm::vec2 pointerOf(const QPointF& widgetPoint) const;
    // Renders the controller's scene into m_frame. False when OpenGL cannot draw.
    bool drawFrame();
    bool ensureFramebuffers(const QSize& size);

    BMViewController& m_controller;
    BMBodyRenderer m_renderer;
    // Drawn into multisampled, resolved into the second, read back into the picture.
    std::unique_ptr<QOpenGLFramebufferObject> m_multisampled;
    std::unique_ptr<QOpenGLFramebufferObject> m_resolved;
    QImage m_frame;
    QTimer m_frameTimer;
    // A mouse wheel sends no end of its gesture: a pause ends it.
    QTimer m_scrollEnd;
    int m_framesDrawn = 0;
    bool m_cleanedUp = false;
    std::function<void()> m_frameObserver;
};

} // namespace cutivo
