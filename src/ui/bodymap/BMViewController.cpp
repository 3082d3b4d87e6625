/*
 * Drives one body-map view's camera, markers and pointer input for the renderer. start() reads
 * settings and markers from the delegate, picks the mesh model, resets the camera and starts an
 * opening flight. update() must then be called each frame to move the camera and target along
 * their trajectories by time(). Presses and the wheel stop flights and move the camera. Clicks
 * cast a ray into the mesh to select, add or move markers according to the task mode, and report
 * each change to the delegate. Selection lives in each marker's state field rather than in a
 * separate index.
 */
#include "ui/bodymap/BMViewController.h"

#include "ui/bodymap/BMViewMacDelegate.h"

#include <glm/ext/matrix_projection.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace cutivo {

namespace {

const glm::vec3 kStartCamera(0.0f, 1.0f, 10.0f);
const glm::vec3 kStartTarget(0.0f, 0.5f, 0.0f);
const glm::vec3 kOrbitOpeningCamera(-3.0f, 1.0f, 5.0f);

// Where the camera looks at a marker from: the marker's height and side, on the body's plane.
glm::vec3 markerTarget(const BMMarker& marker) {
    // z is dropped, so marker (0.2, 1.1, 0.15) gives the target (0.2, 1.1, 0).
    return {marker.position.x, marker.position.y, 0.0f};
}

} // namespace

BMViewController::BMViewController(BMViewMacDelegate& delegate, ModelFactory modelFactory)
    : m_delegate(delegate)
    , m_modelFactory(std::move(modelFactory))
    , m_model(BMMeshModel::initWithModelNumber(0)) {}

// modelType 1 picks the female meshes and any other value picks the male ones; lite mode picks the
// reduced variants.
int BMViewController::modelNumberFor(bool lite, int modelType) {
    if (lite)
        return modelType == 1 ? BMMeshModel::kFemaleReduced : BMMeshModel::kMaleReduced;
    return modelType == 1 ? BMMeshModel::kFemaleFull : BMMeshModel::kMaleFull;
}

void BMViewController::start(int viewWidth, int viewHeight) {
    m_scale = 1.0f;
    m_markerMode = true;
    // Any draw mode other than PanMode is turned into OrbitMode further down.
    m_drawMode = m_delegate.getBodyMapDrawMode();
    m_liteModeEnabled = m_delegate.enableLiteMode();
    m_modelType = m_delegate.getBodyMapModelType();
    m_model = m_modelFactory(modelNumberFor(m_liteModeEnabled, m_modelType));
    // Runs after the model is replaced, because it stores markers into that model's array and
    // converts 2D positions with it.
    updateMarkers();
    m_markerColorSelected = m_delegate.markerColorSelected();
    m_markerColorUnselected = m_delegate.markerColorUnselected();
    m_taskMode = Select;

    m_iterator = 0;
    m_camera = BMCamera();
    m_camera.setCameraPosition(kStartCamera);
    m_camera.setTargetPosition(kStartTarget);
    // Called after the camera reset, so the fresh camera gets the view's aspect ratio.
    setViewportSize(viewWidth, viewHeight);
    if (m_drawMode == PanMode) {
        m_camera.setBehaviorMode(2);
    } else {
        m_drawMode = OrbitMode;
        m_camera.setBehaviorMode(1);
    }
    // Needs the model and markers already in place, since it reads the presets and the selected
    // marker.
    startOpeningFlight();
    m_started = true;
}

void BMViewController::startOpeningFlight() {
    const float t0 = time();
    const float t1 = t0 + kOpeningFlightDuration;
    const BMCameraPresets& presets = m_model.presets();
    glm::vec3 cameraFrom, cameraTo, targetFrom, targetTo;
    // With a selected marker, the camera closes straight in from 0.6 to 0.3 units along the
    // marker's unit viewing direction while the target stays fixed. Otherwise orbit mode flies
    // from a fixed side point to the torso preset, and pan mode moves one unit along z toward that
    // preset.
    if (const int k = selectedMarkerIndex(); k >= 0) {
        const glm::vec3 target = markerTarget(markers()[std::size_t(k)]);
        const glm::vec3 d = targetToCameraForMarkerWithIndex(k);
        cameraFrom = target + 0.6f * d;
        cameraTo = target + 0.3f * d;
        targetFrom = targetTo = target;
    } else if (m_drawMode == OrbitMode) {
        cameraFrom = kOrbitOpeningCamera;
        cameraTo = presets.defaultFrontTorsoPositionCamera;
        targetFrom = kStartTarget;
        targetTo = presets.defaultFrontTorsoPositionTarget;
    } else {
        cameraFrom = presets.defaultFrontTorsoPositionCamera + glm::vec3(0.0f, 0.0f, 1.0f);
        cameraTo = presets.defaultFrontTorsoPositionCamera;
        targetFrom = targetTo = presets.defaultFrontTorsoPositionTarget;
    }
    m_cameraTrajectory = BMTrajectory::initWithStartPosition(cameraFrom, cameraTo, t0, t1);
    m_targetTrajectory = BMTrajectory::initWithStartPosition(targetFrom, targetTo, t0, t1);
}

void BMViewController::update() {
    ++m_iterator;
    const float t = time();
    // A trajectory is applied only from its start time on. It is dropped on the first frame at or
    // past its end time, after that frame's position has been applied.
    const auto advance = [t](std::optional<BMTrajectory>& trajectory, auto&& apply) {
        if (!trajectory)
            return;
        if (t >= trajectory->startTime())
            apply(trajectory->getPositionForTime(t));
        if (t >= trajectory->endTime())
            trajectory.reset();
    };
    advance(m_cameraTrajectory, [this](const glm::vec3& p) { m_camera.setCameraPosition(p); });
    advance(m_targetTrajectory, [this](const glm::vec3& p) { m_camera.setTargetPosition(p); });
}

void BMViewController::setViewportSize(int width, int height) {
    // Clamped to at least 1, so the aspect ratio and pan division never divide by zero; a 0×300
    // view is treated as 1×300.
    m_viewport = {std::max(1, width), std::max(1, height)};
    m_camera.setCameraAspectWidth(float(m_viewport.x), float(m_viewport.y));
}

void BMViewController::updateMarkers() {
    // The delegate's count is clamped to 0..kMaxMarkers, so a negative count gives no markers.
    m_numberOfMarkers = std::clamp(m_delegate.numberOfMarkers(), 0, kMaxMarkers);
    std::vector<BMMarker> markers;
    markers.reserve(std::size_t(m_numberOfMarkers));
    for (int i = 0; i < m_numberOfMarkers; ++i)
        markers.push_back(placedOnBody(m_delegate.markerForIndex(i)));
    // Replaces the whole array, so any selection made earlier is replaced by whatever state the
    // delegate's markers carry.
    m_model.markerArray() = std::move(markers);
}

BMMarker BMViewController::placedOnBody(const BMMarker& marker) const {
    // Any nonzero 3D position counts as already placed. Only a zero 3D position with a nonzero 2D
    // one is converted: (0,0,0) with 2D (0.4, 0.7) is converted, while a marker with both zero is
    // kept as it is.
    const bool has3D = marker.position != glm::vec3(0.0f);
    const bool has2D = marker.position2D.x != 0.0f || marker.position2D.y != 0.0f;
    if (has3D || !has2D)
        return marker;
    return m_model.convert2Dto3DForMarker(marker);
}

void BMViewController::setTaskMode(int mode) {
    if (mode == m_taskMode)
        return;
    m_taskMode = mode;
    // Entering AddOrMove clears every selection, so the next click appends a marker instead of
    // replacing one.
    if (mode == AddOrMove)
        for (BMMarker& marker : m_model.markerArray())
            marker.state = BMMarker::kUnselected;
}

void BMViewController::selectMarkerAtIndex(int index) {
    auto& markers = m_model.markerArray();
    for (BMMarker& marker : markers)
        marker.state = BMMarker::kUnselected;
    // An out-of-range index, including -1, leaves every marker unselected.
    if (index >= 0 && std::size_t(index) < markers.size())
        markers[std::size_t(index)].state = BMMarker::kSelected;
}

int BMViewController::selectedMarkerIndex() const {
    const auto& markers = m_model.markerArray();
    // Scans from the end, so the highest index wins if several markers are selected; -1 when none
    // is.
    for (std::size_t i = markers.size(); i-- > 0;)
        if (markers[i].state == BMMarker::kSelected)
            return int(i);
    return -1;
}

glm::vec3 BMViewController::targetToCameraForMarkerWithIndex(int index) const {
    // An invalid index gives the zero vector, so callers add no offset to the target.
    if (index < 0 || std::size_t(index) >= markers().size())
        return glm::vec3(0.0f);
    const glm::vec3 n = markers()[std::size_t(index)].normal;
    // Half the normal plus one unit toward the side of z the normal faces, normalized. A normal of
    // (1,0,0) has n.z = 0, so side is +1, giving (0.5, 0, 1) normalized to about (0.447, 0,
    // 0.894).
    const float side = n.z >= 0.0f ? 1.0f : -1.0f;
    return glm::normalize(glm::vec3(0.5f * n.x, 0.5f * n.y, 0.5f * n.z + side));
}

void BMViewController::rotateLights() {
    m_light.rotate();
}

// Flights.

void BMViewController::flyTo(const glm::vec3& camera, const glm::vec3& target, float duration) {
    const float t0 = time();
    // Both flights start from where the camera is now, so a call during a flight replaces it
    // smoothly from the current point.
    m_cameraTrajectory =
        BMTrajectory::initWithStartPosition(m_camera.cameraPosition(), camera, t0, t0 + duration);
    m_targetTrajectory =
        BMTrajectory::initWithStartPosition(m_camera.targetPosition(), target, t0, t0 + duration);
}

void BMViewController::flyToMidpoint(const glm::vec3& leftCamera, const glm::vec3& rightCamera,
                                     const glm::vec3& leftTarget, const glm::vec3& rightTarget) {
    // Paired presets meet halfway: left and right cameras at x = -1 and x = 1 give x = 0.
    flyTo((leftCamera + rightCamera) * 0.5f, (leftTarget + rightTarget) * 0.5f, kFlightDuration);
}

void BMViewController::stopFlights() {
    m_cameraTrajectory.reset();
    m_targetTrajectory.reset();
}

void BMViewController::buttonAddMoleZoom() {
    const BMCameraPresets& p = m_model.presets();
    flyTo(p.defaultAddMolePositionCamera, p.defaultAddMolePositionTarget, kFlightDuration);
}

void BMViewController::buttonTorso() {
    const BMCameraPresets& p = m_model.presets();
    flyTo(p.defaultFrontTorsoPositionCamera, p.defaultFrontTorsoPositionTarget, kFlightDuration);
}

void BMViewController::buttonChest() {
    const BMCameraPresets& p = m_model.presets();
    flyTo(p.defaultFrontChestPositionCamera, p.defaultFrontChestPositionTarget, kFlightDuration);
}

void BMViewController::buttonTrunk() {
    const BMCameraPresets& p = m_model.presets();
    flyTo(p.defaultFrontTrunkPositionCamera, p.defaultFrontTrunkPositionTarget, kFlightDuration);
}

void BMViewController::buttonHead() {
    const BMCameraPresets& p = m_model.presets();
    flyTo(p.defaultFrontHeadPositionCamera, p.defaultFrontHeadPositionTarget, kFlightDuration);
}

void BMViewController::buttonPalm() {
    const BMCameraPresets& p = m_model.presets();
    flyToMidpoint(p.defaultLeftPalmPositionCamera, p.defaultRightPalmPositionCamera,
                  p.defaultLeftPalmPositionTarget, p.defaultRightPalmPositionTarget);
}

void BMViewController::buttonArm() {
    const BMCameraPresets& p = m_model.presets();
    flyToMidpoint(p.defaultLeftArmPositionCamera, p.defaultRightArmPositionCamera,
                  p.defaultLeftArmPositionTarget, p.defaultRightArmPositionTarget);
}

void BMViewController::buttonFoot() {
    const BMCameraPresets& p = m_model.presets();
    flyToMidpoint(p.defaultLeftFootPositionCamera, p.defaultRightFootPositionCamera,
                  p.defaultLeftFootPositionTarget, p.defaultRightFootPositionTarget);
}

void BMViewController::buttonLeg() {
    const BMCameraPresets& p = m_model.presets();
    flyToMidpoint(p.defaultLeftLegPositionCamera, p.defaultRightLegPositionCamera,
                  p.defaultLeftLegPositionTarget, p.defaultRightLegPositionTarget);
}

void BMViewController::buttonMarker() {
    const int k = selectedMarkerIndex();
    if (k < 0)
        return;
    const glm::vec3 target = markerTarget(markers()[std::size_t(k)]);
    // Lands at the same point as the opening flight toward a selected marker: 0.3 units out along
    // its viewing direction.
    flyTo(target + 0.3f * targetToCameraForMarkerWithIndex(k), target, kFlightDuration);
}

void BMViewController::buttonTurnAround() {
    m_camera.flipCameraAroundXY();
}

// Pointer input.

BMRayHit BMViewController::castPointer(const glm::vec2& pointer) {
    const glm::mat4 view = m_camera.getModelViewMatrix();
    const glm::mat4 projection = m_camera.getProjectionMatrix();
    const glm::vec4 viewport(0.0f, 0.0f, float(m_viewport.x), float(m_viewport.y));
    // The ray runs from window depth 0.1 to the far plane at depth 1, in the viewport's pixel
    // coordinates as unProject takes them.
    const glm::vec3 nearPoint =
        glm::unProject(glm::vec3(pointer, 0.1f), view, projection, viewport);
    const glm::vec3 farPoint = glm::unProject(glm::vec3(pointer, 1.0f), view, projection, viewport);
    return m_model.getIntersectionWithRay(nearPoint, farPoint);
}

glm::vec2 BMViewController::projectToPointer(const glm::vec3& point) {
    const glm::mat4 view = m_camera.getModelViewMatrix();
    const glm::mat4 projection = m_camera.getProjectionMatrix();
    const glm::vec4 viewport(0.0f, 0.0f, float(m_viewport.x), float(m_viewport.y));
    return glm::vec2(glm::project(point, view, projection, viewport));
}

std::optional<int> BMViewController::nearestMarker(const glm::vec3& point) const {
    std::optional<int> best;
    // Starts at the pick distance, so only markers strictly nearer than kMarkerPickDistance
    // qualify; a tie keeps the earlier index.
    float bestDistance = kMarkerPickDistance;
    const auto& markers = m_model.markerArray();
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const float distance = glm::distance(markers[i].position, point);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

void BMViewController::selectFoundMarker(int index) {
    // The delegate is told first, then the local selection changes.
    m_delegate.didSelectMarkerAtIndex(index);
    selectMarkerAtIndex(index);
}

void BMViewController::placeMarker(const BMRayHit& hit) {
    const int selected = selectedMarkerIndex();
    // On a miss, a selected marker is reported as replaced with no marker; with nothing selected,
    // nothing is reported.
    if (!hit.success) {
        if (selected >= 0)
            m_delegate.didReplaceMarkerAtIndex(selected, std::nullopt);
        return;
    }
    const BMMarker placed = m_model.convert3Dto2DForMarker(
        BMMarker{hit.point, hit.normal, glm::vec3(0.0f), 1.0f, BMMarker::kSelected});
    auto& markers = m_model.markerArray();
    if (selected >= 0) {
        markers[std::size_t(selected)] = placed;
        m_delegate.didReplaceMarkerAtIndex(selected, placed);
        return;
    }
    // With nothing selected, the marker is appended. Relocate reports it to the delegate as a
    // replacement at index -1, and other modes report it as an addition. The new marker is
    // selected, so a later placement replaces it.
    markers.push_back(placed);
    ++m_numberOfMarkers;
    if (m_taskMode == Relocate)
        m_delegate.didReplaceMarkerAtIndex(-1, placed);
    else
        m_delegate.didAddNewMarker(placed);
}

void BMViewController::handleClick(const BMRayHit& hit) {
    // A miss uses the origin as the pick point, so a marker within pick distance of the origin can
    // still be found.
    const glm::vec3 point = hit.success ? hit.point : glm::vec3(0.0f);
    switch (m_taskMode) {
    case Select:
        if (const auto found = nearestMarker(point))
            selectFoundMarker(*found);
        else
            m_delegate.didSelectMarkerAtIndex(-1);
        return;
    case SelectOrAdd:
        if (const auto found = nearestMarker(point)) {
            selectFoundMarker(*found);
            return;
        }
        // Assigned directly rather than through setTaskMode(), so marker states are kept and a
        // still-selected marker is replaced by this placement.
        m_taskMode = AddOrMove;
        placeMarker(hit);
        return;
    case AddOrMove:
    case Relocate:
        placeMarker(hit);
        return;
    default:
        return;
    }
}

void BMViewController::mouseDown(const glm::vec2& pointer) {
    m_camera.overwriteStatus();
    // Any press stops running flights, so the drag starts from where the camera is now.
    stopFlights();
    m_origMouseLoc = pointer;
    // With marker mode off, a press only records the start point for a drag.
    if (!m_markerMode)
        return;
    handleClick(castPointer(pointer));
}

void BMViewController::mouseDragged(const glm::vec2& pointer) {
    if (m_drawMode == OrbitMode) {
        // Measured from the press point rather than the previous drag event, with the y difference
        // taken the other way round from x.
        const glm::vec2 delta(pointer.x - m_origMouseLoc.x, m_origMouseLoc.y - pointer.y);
        m_camera.rotateCamera(delta, kDragRadiansPerPixel);
    } else {
        panTo(pointer);
    }
}

void BMViewController::panTo(const glm::vec2& pointer) {
    // Normalized by the view size: dragging 200 px across a 400 px wide view gives x = 0.5.
    const glm::vec2 delta((pointer.x - m_origMouseLoc.x) / float(m_viewport.x),
                          (m_origMouseLoc.y - pointer.y) / float(m_viewport.y));
    m_camera.translateCamera(delta, 1.0f);
}

void BMViewController::mouseUp() {
    springBackIfOffScreen();
}

void BMViewController::rightMouseDown(const glm::vec2& pointer) {
    m_camera.overwriteStatus();
    stopFlights();
    m_origMouseLoc = pointer;
}

void BMViewController::rightMouseDragged(const glm::vec2& pointer) {
    panTo(pointer);
}

void BMViewController::rightMouseUp() {
    springBackIfOffScreen();
}

void BMViewController::scrollWheel(float deltaY) {
    m_camera.overwriteStatus();
    if (deltaY == 0.0f) {
        m_scale = 1.0f;
        return;
    }
    // A negative delta multiplies by the step and a positive one divides, compounding across
    // events: two negative events give kScrollStep squared. A zero delta resets the scale to 1
    // without moving the camera.
    m_scale = deltaY < 0.0f ? m_scale * kScrollStep : m_scale / kScrollStep;
    m_camera.slideCamera(m_scale);
}

void BMViewController::springBackIfOffScreen() {
    const glm::mat4 view = m_camera.getModelViewMatrix();
    const glm::mat4 projection = m_camera.getProjectionMatrix();
    const int inView = m_model.pointsInsideFrustumForProjMat(projection, view);
    // A percentage of the mesh's vertices, truncated: 10,000 vertices at 5% would need 500 inside
    // the frustum.
    const int needed = int(double(m_model.numberOfVertices()) * kSpringBackPercent / 100.0);
    if (inView >= needed) {
        m_camera.overwriteStatus();
        return;
    }
    const glm::vec3 camera0 = m_camera.cameraPosition0();
    const glm::vec3 target0 = m_camera.targetPosition0();
    // The reference positions are read before overwriteStatus() is called, and the camera flies
    // back to them.
    m_camera.overwriteStatus();
    flyTo(camera0, target0, kSpringBackDuration);
}

float BMViewController::markerScale(const BMMarker& marker) const {
    // The pulse swings between 2/3 and 4/3 with a period of 0.4π, about 1.26 time units. The
    // distance factor grows linearly with distance, so at distance 10 it is about 1.04.
    const float pulse = 1.0f + std::sin(time() / 0.2f) / 3.0f;
    const float distance =
        glm::distance(m_camera.cameraPosition(), marker.position) * 24.0f / 255.0f + 0.1f;
    return marker.radius * m_model.defaultMarkerSize() * pulse * distance;
}

} // namespace cutivo
