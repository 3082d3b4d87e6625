/*
 * Hosts the body map: start() builds the controller over the delegate with a model factory from
 * the body map resources and sizes it in device pixels. It then checks for an OpenGL context and
 * puts either the drawing surface or a centred message label into the zero-margin layout. Every
 * owner operation forwards to the controller and does nothing until start() has made it.
 */
#include "ui/bodymap/BMViewMac.h"

#include "bodymap/qt/BodyMapResources.h"
#include "log/Log.h"
#include "ui/bodymap/BMViewController.h"
#include "ui/bodymap/BMViewMacDelegate.h"
#include "ui/bodymap/BMViewSurface.h"

#include <QLabel>
#include <QVBoxLayout>

namespace cutivo {

BMViewMac::BMViewMac(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setMinimumSize(200, 200);
}

BMViewMac::~BMViewMac() {
    cleanup();
    // The surface draws from the controller: it goes first.
    delete m_surface;
    m_surface = nullptr;
}

void BMViewMac::start() {
    if (m_controller)
        return;
    // Without a delegate no controller is made, so start() can succeed later, once setDelegate()
    // has been called.
    if (!m_delegate) {
        LOG_ERROR("3D body map started without a delegate");
        return;
    }
    // The controller is made before the OpenGL check, so it exists even in the fallback and the
    // forwarding calls below still reach it.
    m_controller = std::make_unique<BMViewController>(
        *m_delegate, [](int number) { return BodyMapResources::createModel(number); });
    const qreal ratio = devicePixelRatioF();
    // Widget size times the pixel ratio, rounded: a 400 x 300 widget at ratio 2 gives 800 x 600.
    m_controller->start(qRound(width() * ratio), qRound(height() * ratio));
    m_glStatus = BMGlContextCheck::check();
    if (m_glStatus != BMGlContextCheck::Result::Ok) {
        showFallback();
        return;
    }
    // The surface keeps a reference to the controller, which therefore has to outlive it.
    m_surface = new BMViewSurface(*m_controller, this);
    layout()->addWidget(m_surface);
    m_surface->show();
}

void BMViewMac::showFallback() {
    m_fallback = new QLabel(BMGlContextCheck::messageFor(m_glStatus), this);
    m_fallback->setObjectName("bodyMapUnavailable");
    m_fallback->setAlignment(Qt::AlignCenter);
    m_fallback->setWordWrap(true);
    layout()->addWidget(m_fallback);
    m_fallback->show();
}

void BMViewMac::updateMarkers() {
    if (m_controller)
        m_controller->updateMarkers();
}

void BMViewMac::setTaskMode(int mode) {
    if (m_controller)
        m_controller->setTaskMode(mode);
}

void BMViewMac::selectMarkerAtIndex(int index) {
    if (m_controller)
        m_controller->selectMarkerAtIndex(index);
}

// Each region button becomes a method that calls the controller's method of the same name when
// there is a controller.
#define BMVIEW_FORWARD(name)                                                                       \
    void BMViewMac::name() {                                                                       \
        if (m_controller)                                                                          \
            m_controller->name();                                                                  \
    }

BMVIEW_FORWARD(buttonAddMoleZoom)
BMVIEW_FORWARD(buttonTorso)
BMVIEW_FORWARD(buttonChest)
BMVIEW_FORWARD(buttonTrunk)
BMVIEW_FORWARD(buttonHead)
BMVIEW_FORWARD(buttonPalm)
BMVIEW_FORWARD(buttonArm)
BMVIEW_FORWARD(buttonFoot)
BMVIEW_FORWARD(buttonLeg)
BMVIEW_FORWARD(buttonMarker)
BMVIEW_FORWARD(buttonTurnAround)

#undef BMVIEW_FORWARD

void BMViewMac::changeLight() {
    if (m_controller)
        m_controller->rotateLights();
}

void BMViewMac::cleanup() {
    if (m_surface)
        m_surface->cleanup();
}

// Without a surface (in the fallback or before start) the widget itself is grabbed, which shows
// the message label.
QImage BMViewMac::grabView() {
    if (m_surface)
        return m_surface->grabFramebuffer();
    return grab().toImage();
}

} // namespace cutivo
