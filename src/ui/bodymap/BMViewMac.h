#pragma once

#include "ui/bodymap/BMGlContextCheck.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QLabel;

namespace cutivo {

class BMViewController;
class BMViewMacDelegate;
class BMViewSurface;

// The interactive 3D body map: the body with the patient's moles as pulsing markers, orbit,
// pan and zoom with the mouse, flights to body regions and to the selected mole, and clicks
// that select a marker or place one. Markers come from the delegate; every selection and
// placement goes back to it.
//
// The OpenGL surface lives inside this widget and is only made when a 3.2 core context can be
// had; otherwise the view shows a plain message and the rest of the window works on.
class BMViewMac : public QWidget {
    Q_OBJECT

public:
    explicit BMViewMac(QWidget* parent = nullptr);
    ~BMViewMac() override;

    // Not owned; must outlive the view or be cleared with cleanup().
    void setDelegate(BMViewMacDelegate* delegate) { m_delegate = delegate; }
    BMViewMacDelegate* delegate() const { return m_delegate; }

    // Sets up from the delegate and begins drawing. Once; later calls do nothing.
    void start();
    void updateMarkers();
    void setTaskMode(int mode);
    void selectMarkerAtIndex(int index);

    void buttonAddMoleZoom();
    void buttonTorso();
    void buttonChest();
    void buttonTrunk();
    void buttonHead();
    void buttonPalm();
    void buttonArm();
    void buttonFoot();
    void buttonLeg();
    void buttonMarker();
    void buttonTurnAround();
    void changeLight();

    // Stops drawing and frees the GPU objects; also run when the view is destroyed.
    void cleanup();

    // Null before start().
    BMViewController* controller() const { return m_controller.get(); }
    // Null when OpenGL is unavailable or before start().
    BMViewSurface* surface() const { return m_surface; }
    BMGlContextCheck::Result glStatus() const { return m_glStatus; }
    // What the view shows, as drawn (the fallback message when there is no OpenGL).
    QImage grabView();

private:
    void showFallback();

    BMViewMacDelegate* m_delegate = nullptr;
    std::unique_ptr<BMViewController> m_controller;
    BMViewSurface* m_surface = nullptr;
    QLabel* m_fallback = nullptr;
    BMGlContextCheck::Result m_glStatus = BMGlContextCheck::Result::Ok;
};

} // namespace cutivo
