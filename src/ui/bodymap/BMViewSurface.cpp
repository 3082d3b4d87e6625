/*
 * Turns controller state into pictures and pointer events into controller calls. The frame timer
 * starts only once the renderer has set up in the shared off-screen context; each tick advances
 * the controller and asks for a repaint. Each paint renders into a multisampled framebuffer,
 * resolves it into a plain one, reads that back into an image and paints it, or fills white when
 * OpenGL cannot draw. Mouse and wheel events become device-pixel, bottom-left pointers, followed
 * by a repaint and pointerHandled.
 */
#include "ui/bodymap/BMViewSurface.h"

#include "log/Log.h"
#include "ui/bodymap/BMGlContextCheck.h"
#include "ui/bodymap/BMGlOffscreenContext.h"
#include "ui/bodymap/BMViewController.h"

#include <QMouseEvent>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace cutivo {

namespace {

// Integer division gives 33 ms, so about 30.3 ticks a second.
constexpr int kFrameIntervalMs = 1000 / 30;
constexpr int kScrollPauseMs = 250;

} // namespace

BMViewSurface::BMViewSurface(BMViewController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    // Every frame covers the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_frameTimer.setInterval(kFrameIntervalMs);
    // Animation time counts timer ticks, so pointer events and exposures that repaint in
    // between do not speed up flights and pulses.
    connect(&m_frameTimer, &QTimer::timeout, this, [this] {
        m_controller.update();
        update();
    });
    m_scrollEnd.setSingleShot(true);
    m_scrollEnd.setInterval(kScrollPauseMs);
    connect(&m_scrollEnd, &QTimer::timeout, this, [this] { m_controller.scrollWheel(0.0f); });
}

BMViewSurface::~BMViewSurface() {
    cleanup();
}

void BMViewSurface::cleanup() {
    m_frameTimer.stop();
    m_scrollEnd.stop();
    m_cleanedUp = true;
    if (!m_renderer.isInitialized() && !m_multisampled)
        return;
    // The GPU objects can only be freed with the context current; if it cannot be made current,
    // they are kept.
    if (!BMGlOffscreenContext::makeCurrent())
        return;
    m_renderer.release();
    m_multisampled.reset();
    m_resolved.reset();
    BMGlOffscreenContext::doneCurrent();
}

QOpenGLContext* BMViewSurface::context() const {
    return BMGlOffscreenContext::context();
}

// The pair is kept while the size holds and both are remade on any resize. The multisampled one
// takes the requested sample count and a combined depth-stencil buffer.
bool BMViewSurface::ensureFramebuffers(const QSize& size) {
    if (m_multisampled && m_multisampled->size() == size)
        return true;
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    format.setSamples(BMGlContextCheck::requestedFormat().samples());
    m_multisampled = std::make_unique<QOpenGLFramebufferObject>(size, format);
    m_resolved = std::make_unique<QOpenGLFramebufferObject>(size);
    if (!m_multisampled->isValid() || !m_resolved->isValid()) {
        LOG_ERROR("3D body map: no framebuffer of {} x {}", size.width(), size.height());
        // Both are dropped on failure, so the next frame tries again.
        m_multisampled.reset();
        m_resolved.reset();
        return false;
    }
    return true;
}

bool BMViewSurface::drawFrame() {
    if (m_cleanedUp || !BMGlOffscreenContext::makeCurrent())
        return false;
    // The renderer is set up on the first frame, with the context current. A failure marks the
    // surface cleaned up, so no later paint tries again.
    if (!m_renderer.isInitialized()) {
        if (!m_renderer.initialize(m_controller.model())) {
            m_cleanedUp = true; // logged; the view stays white
            return false;
        }
        m_frameTimer.start();
    }
    const qreal ratio = devicePixelRatioF();
    // At least one pixel each way: a 0-wide widget still gets a 1-pixel framebuffer.
    const int w = std::max(1, qRound(width() * ratio)), h = std::max(1, qRound(height() * ratio));
    if (!ensureFramebuffers({w, h}))
        return false;
    m_multisampled->bind();
    m_controller.setViewportSize(w, h);
    m_renderer.render(m_controller, w, h);
    // The blit resolves the samples into the single-sample framebuffer that toImage reads.
    QOpenGLFramebufferObject::blitFramebuffer(m_resolved.get(), m_multisampled.get());
    m_frame = m_resolved->toImage();
    // With the ratio set, the painter draws an 800 x 600 picture over a 400 x 300 widget.
    m_frame.setDevicePixelRatio(ratio);
    QOpenGLFramebufferObject::bindDefault();
    ++m_framesDrawn;
    if (m_frameObserver)
        m_frameObserver();
    return true;
}

void BMViewSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!drawFrame()) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    painter.drawImage(QPointF(0.0, 0.0), m_frame);
}

void BMViewSurface::drawFrameNow() {
    // Reading the frame back waits for the GPU.
    drawFrame();
}

QImage BMViewSurface::grabFramebuffer() {
    // If drawing fails, the last picture comes back, or a null image before any frame.
    drawFrame();
    return m_frame;
}

glm::vec2 BMViewSurface::pointerOf(const QPointF& widgetPoint) const {
    const QPointF p = toDevicePointer(widgetPoint);
    return {float(p.x()), float(p.y())};
}

QPointF BMViewSurface::toDevicePointer(const QPointF& widgetPoint) const {
    const qreal ratio = devicePixelRatioF();
    // Flips y and scales: with height 300 and ratio 2, widget point (10, 50) gives (20, 500).
    return {widgetPoint.x() * ratio, (height() - widgetPoint.y()) * ratio};
}

QPointF BMViewSurface::toWidgetPoint(const QPointF& devicePointer) const {
    const qreal ratio = devicePixelRatioF();
    return {devicePointer.x() / ratio, height() - devicePointer.y() / ratio};
}

void BMViewSurface::mousePressEvent(QMouseEvent* event) {
    // Only left and right presses reach the controller; other buttons go to QWidget, with no
    // repaint or signal.
    if (event->button() == Qt::LeftButton)
        m_controller.mouseDown(pointerOf(event->position()));
    else if (event->button() == Qt::RightButton)
        m_controller.rightMouseDown(pointerOf(event->position()));
    else
        return QWidget::mousePressEvent(event);
    update();
    emit pointerHandled();
}

void BMViewSurface::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        m_controller.mouseDragged(pointerOf(event->position()));
    else if (event->buttons() & Qt::RightButton)
        m_controller.rightMouseDragged(pointerOf(event->position()));
    else
        return QWidget::mouseMoveEvent(event);
    update();
    emit pointerHandled();
}

void BMViewSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_controller.mouseUp();
    else if (event->button() == Qt::RightButton)
        m_controller.rightMouseUp();
    else
        return QWidget::mouseReleaseEvent(event);
    update();
    emit pointerHandled();
}

void BMViewSurface::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // A touchpad reports its own gesture end: the pause timer is cancelled and the end is sent at
    // once.
    if (event->phase() == Qt::ScrollEnd) {
        m_scrollEnd.stop();
        m_controller.scrollWheel(0.0f);
    } else {
        m_controller.scrollWheel(float(delta));
        // Every non-zero step restarts the 250 ms timer, so the end arrives 250 ms after the last
        // step.
        if (delta != 0)
            m_scrollEnd.start();
    }
    event->accept();
    update();
    emit pointerHandled();
}

} // namespace cutivo
