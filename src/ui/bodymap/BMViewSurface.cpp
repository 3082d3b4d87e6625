#include "ui/bodymap/BMViewSurface.h"

#include "ui/bodymap/BMGlContextCheck.h"
#include "ui/bodymap/BMViewController.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWheelEvent>

namespace cutivo {

namespace {

constexpr int kFrameIntervalMs = 1000 / 30;
constexpr int kScrollPauseMs = 250;

} // namespace

BMViewSurface::BMViewSurface(BMViewController& controller, QWidget* parent)
    : QOpenGLWidget(parent)
    , m_controller(controller) {
    setFormat(BMGlContextCheck::requestedFormat());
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
    if (!m_renderer.isInitialized() || !context())
        return;
    makeCurrent();
    m_renderer.release();
    doneCurrent();
}

void BMViewSurface::initializeGL() {
    m_renderer.initialize(m_controller.model());
    m_frameTimer.start();
}

void BMViewSurface::paintGL() {
    const qreal ratio = devicePixelRatioF();
    const int w = qRound(width() * ratio), h = qRound(height() * ratio);
    m_controller.setViewportSize(w, h);
    m_renderer.render(m_controller, w, h);
    ++m_framesDrawn;
    if (m_frameObserver)
        m_frameObserver();
}

void BMViewSurface::drawFrameNow() {
    if (!context())
        return;
    makeCurrent();
    paintGL();
    context()->functions()->glFinish();
    doneCurrent();
}

glm::vec2 BMViewSurface::pointerOf(const QPointF& widgetPoint) const {
    const QPointF p = toDevicePointer(widgetPoint);
    return {float(p.x()), float(p.y())};
}

QPointF BMViewSurface::toDevicePointer(const QPointF& widgetPoint) const {
    const qreal ratio = devicePixelRatioF();
    return {widgetPoint.x() * ratio, (height() - widgetPoint.y()) * ratio};
}

QPointF BMViewSurface::toWidgetPoint(const QPointF& devicePointer) const {
    const qreal ratio = devicePixelRatioF();
    return {devicePointer.x() / ratio, height() - devicePointer.y() / ratio};
}

void BMViewSurface::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_controller.mouseDown(pointerOf(event->position()));
    else if (event->button() == Qt::RightButton)
        m_controller.rightMouseDown(pointerOf(event->position()));
    else
        return QOpenGLWidget::mousePressEvent(event);
    update();
    emit pointerHandled();
}

void BMViewSurface::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        m_controller.mouseDragged(pointerOf(event->position()));
    else if (event->buttons() & Qt::RightButton)
        m_controller.rightMouseDragged(pointerOf(event->position()));
    else
        return QOpenGLWidget::mouseMoveEvent(event);
    update();
    emit pointerHandled();
}

void BMViewSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_controller.mouseUp();
    else if (event->button() == Qt::RightButton)
        m_controller.rightMouseUp();
    else
        return QOpenGLWidget::mouseReleaseEvent(event);
    update();
    emit pointerHandled();
}

void BMViewSurface::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (event->phase() == Qt::ScrollEnd) {
        m_scrollEnd.stop();
        m_controller.scrollWheel(0.0f);
    } else {
        m_controller.scrollWheel(float(delta));
        if (delta != 0)
            m_scrollEnd.start();
    }
    event->accept();
    update();
    emit pointerHandled();
}

} // namespace cutivo
