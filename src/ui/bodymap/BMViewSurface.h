#pragma once

#include "ui/bodymap/BMBodyRenderer.h"

#include <QOpenGLWidget>
#include <QTimer>

#include <functional>

namespace cutivo {

class BMViewController;

// The OpenGL drawing surface of the 3D body map: advances the controller's animation and draws
// its scene at a nominal 30 frames a second, and hands pointer input to the controller in
// device pixels, origin at the bottom-left. Everything runs on the main thread, so the camera,
// the flights and the markers need no lock.
class BMViewSurface : public QOpenGLWidget {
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
    // Draws one frame into the surface's framebuffer at once and waits until the GPU has
    // finished it (frame-time measurements).
    void drawFrameNow();
    // The pointer position of a widget point, as the controller takes it.
    QPointF toDevicePointer(const QPointF& widgetPoint) const;
    // The widget point of a controller pointer position.
    QPointF toWidgetPoint(const QPointF& devicePointer) const;

signals:
    // After any pointer event that reached the controller.
    void pointerHandled();

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    glm::vec2 pointerOf(const QPointF& widgetPoint) const;

    BMViewController& m_controller;
    BMBodyRenderer m_renderer;
    QTimer m_frameTimer;
    // A mouse wheel sends no end of its gesture: a pause ends it.
    QTimer m_scrollEnd;
    int m_framesDrawn = 0;
    std::function<void()> m_frameObserver;
};

} // namespace cutivo
