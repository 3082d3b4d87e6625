#pragma once

#include "bodymap/BMCamera.h"
#include "bodymap/BMMarker.h"
#include "bodymap/BMMeshModel.h"
#include "bodymap/BMRayHit.h"
#include "bodymap/BMTrajectory.h"
#include "ui/bodymap/BMBodyLight.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace cutivo {

class BMViewMacDelegate;

// Every decision of the 3D body map, without a window: what a click does in each task mode,
// which marker a click meant, how drags, pans and the wheel move the camera, when a drag
// springs back, and the camera flights. The view turns its events into these calls and draws
// what this class exposes.
//
// Pointer positions are in device pixels with the origin at the bottom-left of the view, as
// the viewport of the drawing surface counts them.
class BMViewController {
public:
    enum TaskMode { AddOrMove = 0, Select = 1, Relocate = 2, SelectOrAdd = 3 };
    enum DrawMode { PanMode = 0, OrbitMode = 1 };

    static constexpr float kIterationsPerSecond = 30.0f;
    // A click selects a marker closer than this to the hit point (body units).
    static constexpr float kMarkerPickDistance = 0.05f;
    static constexpr float kScrollStep = 0.95f;
    static constexpr float kDragRadiansPerPixel = 0.01745329f;
    static constexpr float kFlightDuration = 1.5f;
    static constexpr float kOpeningFlightDuration = 1.0f;
    static constexpr float kSpringBackDuration = 0.5f;
    static constexpr double kSpringBackPercent = 1.0;
    // Markers asked of the delegate at most; a larger count is cut to this.
    static constexpr int kMaxMarkers = 100000;

    // Makes the mesh model of a model number (1 to 4).
    using ModelFactory = std::function<BMMeshModel(int modelNumber)>;

    BMViewController(BMViewMacDelegate& delegate, ModelFactory modelFactory);

    // Reads the delegate's settings, loads the body, builds the camera for a view of the given
    // size (device pixels) and starts the opening flight.
    void start(int viewWidth, int viewHeight);
    bool started() const { return m_started; }

    // One frame: advances the animation time and the running flights.
    void update();
    void setViewportSize(int width, int height);

    // Owner's operations. A marker the delegate gives without a 3D point (a mole recorded on the
    // 2D map only) is placed on the body from its map position.
    void updateMarkers();
    void setTaskMode(int mode);
    void selectMarkerAtIndex(int index);
    glm::vec3 targetToCameraForMarkerWithIndex(int index) const;
    void rotateLights();

    // Region flights.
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

    // Pointer input.
    void mouseDown(const glm::vec2& pointer);
    void mouseDragged(const glm::vec2& pointer);
    void mouseUp();
    void rightMouseDown(const glm::vec2& pointer);
    void rightMouseDragged(const glm::vec2& pointer);
    void rightMouseUp();
    void scrollWheel(float deltaY);

    // The pieces of a click, public for the window-free tests.
    BMRayHit castPointer(const glm::vec2& pointer);
    // The marker strictly closer than kMarkerPickDistance to `point`; ties go to the earlier.
    std::optional<int> nearestMarker(const glm::vec3& point) const;
    void handleClick(const BMRayHit& hit);
    // Where a body point appears in the view (device pixels, bottom-left origin).
    glm::vec2 projectToPointer(const glm::vec3& point);

    // State the view draws and the tests read.
    int taskMode() const { return m_taskMode; }
    int drawMode() const { return m_drawMode; }
    int modelType() const { return m_modelType; }
    bool liteModeEnabled() const { return m_liteModeEnabled; }
    bool markerMode() const { return m_markerMode; }
    float scale() const { return m_scale; }
    int numberOfMarkers() const { return m_numberOfMarkers; }
    int iterator() const { return m_iterator; }
    float time() const { return float(m_iterator) / kIterationsPerSecond; }
    bool isFlying() const { return m_cameraTrajectory || m_targetTrajectory; }
    const std::optional<BMTrajectory>& cameraTrajectory() const { return m_cameraTrajectory; }
    const std::optional<BMTrajectory>& targetTrajectory() const { return m_targetTrajectory; }
    // The last marker whose state is selected, or -1.
    int selectedMarkerIndex() const;
    const std::vector<BMMarker>& markers() const { return m_model.markerArray(); }
    const BMMeshModel& model() const { return m_model; }
    BMCamera& camera() { return m_camera; }
    const BMCamera& camera() const { return m_camera; }
    glm::vec4 markerColorSelected() const { return m_markerColorSelected; }
    glm::vec4 markerColorUnselected() const { return m_markerColorUnselected; }
    const BMBodyLight& light() const { return m_light; }
    glm::ivec2 viewportSize() const { return m_viewport; }

    // Uniform scale of a marker's unit sphere at the current time and camera.
    float markerScale(const BMMarker& marker) const;

    // The model number a start with these settings loads.
    static int modelNumberFor(bool lite, int modelType);

private:
    BMMarker placedOnBody(const BMMarker& marker) const;
    void startOpeningFlight();
    void flyTo(const glm::vec3& camera, const glm::vec3& target, float duration);
    void flyToMidpoint(const glm::vec3& leftCamera, const glm::vec3& rightCamera,
                       const glm::vec3& leftTarget, const glm::vec3& rightTarget);
    void stopFlights();
    void springBackIfOffScreen();
    void panTo(const glm::vec2& pointer);
    void placeMarker(const BMRayHit& hit);
    void selectFoundMarker(int index);

    BMViewMacDelegate& m_delegate;
    ModelFactory m_modelFactory;
    BMMeshModel m_model;
    BMCamera m_camera;
    std::optional<BMTrajectory> m_cameraTrajectory;
    std::optional<BMTrajectory> m_targetTrajectory;
    BMBodyLight m_light;
    glm::vec4 m_markerColorSelected{0.0f};
    glm::vec4 m_markerColorUnselected{0.0f};
    glm::ivec2 m_viewport{1, 1};
    glm::vec2 m_origMouseLoc{0.0f};
    int m_drawMode = PanMode;
    int m_modelType = 0;
    bool m_liteModeEnabled = false;
    int m_taskMode = Select;
    bool m_markerMode = false;
    bool m_started = false;
    float m_scale = 1.0f;
    int m_numberOfMarkers = 0;
    int m_iterator = 0;
};

} // namespace cutivo
