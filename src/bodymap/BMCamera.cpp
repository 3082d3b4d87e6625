/*
 * Implements the orbit camera. Gestures orbit around, pan with, or move toward a target, always
 * starting from the snapshot taken by overwriteStatus. The two matrix getters turn the current
 * camera and target positions into view and projection matrices. Gestures write only the
 * positions; theta, phi, the rotation and both matrices are recomputed from those positions when
 * the getters run. The orthographic projection scales with the distance to the target, so changing
 * that distance is how the orthographic view zooms.
 */
#include "bodymap/BMCamera.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace cutivo {

namespace {

glm::quat axisRotation(const glm::vec3& axis, float angle) {
    return glm::angleAxis(angle, axis);
}

} // namespace

void BMCamera::setCameraAspectWidth(float width, float height) {
    m_aspect = width / height;
}

float BMCamera::getDistanceToTarget() const {
    return glm::length(m_cameraPosition - m_targetPosition);
}

void BMCamera::setDistanceToTarget(float distance) {
    // Keeps the current viewing direction and only rescales its length. No clamp is applied here;
    // slideCamera clamps before calling this.
    m_cameraPosition =
        m_targetPosition + distance * glm::normalize(m_cameraPosition - m_targetPosition);
}

float BMCamera::getThetaForCamera(const glm::vec3& camera, const glm::vec3& target) {
    const float dz = target.z - camera.z;
    const float dx = target.x - camera.x;
    // Equals atan2(horizontal distance, camera.y - target.y). A camera at (1, 0, 0) looking at the
    // origin gets pi/2, and one straight above gets 0.
    return std::atan2(std::sqrt(dz * dz + dx * dx), -(target.y - camera.y));
}

float BMCamera::getPhiForCamera(const glm::vec3& camera, const glm::vec3& target) {
    // Equals atan2(target.x - camera.x, camera.z - target.z). A camera at (0, 0, 1) gets 0, and
    // one at (1, 0, 0) gets -pi/2, which is lifted to 3pi/2.
    float phi = std::atan2(target.x - camera.x, -(target.z - camera.z));
    if (phi < 0.0f)
        phi += 2.0f * glm::pi<float>();
    return phi;
}

void BMCamera::overwriteStatus() {
    m_targetPosition0 = m_targetPosition;
    m_cameraPosition0 = m_cameraPosition;
    m_targetCameraVector0 = m_cameraPosition - m_targetPosition;
    m_theta0 = getThetaForCamera(m_cameraPosition0, m_targetPosition0);
    m_phi0 = getPhiForCamera(m_cameraPosition0, m_targetPosition0);
    m_distanceToTarget0 = glm::length(m_targetCameraVector0);
}

void BMCamera::rotateCamera(const glm::vec2& delta, float multiplier) {
    const float alpha = delta.x * multiplier;
    float beta = delta.y * multiplier;
    // The clamp keeps the resulting polar angle theta0 - beta within [m_minAngleFromZ,
    // m_maxAngleFromZ]. For example, with theta0 = 0.5 and a raw beta of 0.4, the result 0.1 is
    // below 0.3, so beta becomes 0.2.
    if (m_theta0 - beta < m_minAngleFromZ)
        beta = m_theta0 - m_minAngleFromZ;
    if (m_theta0 - beta > m_maxAngleFromZ)
        beta = m_theta0 - m_maxAngleFromZ;
    glm::vec3 axis = glm::cross(m_yaxisp, m_targetCameraVector0);
    // Straight above or below the target the horizontal axis is undefined; any horizontal
    // axis serves, since the azimuth is then meaningless.
    axis = glm::length(axis) > 0.0f ? glm::normalize(axis) : m_xaxisp;
    // The quaternion on the right applies first: pitch about the horizontal axis, then yaw about
    // world y. The result turns the saved target-to-camera vector around the saved target.
    const glm::quat turn = axisRotation(m_yaxisp, -alpha) * axisRotation(axis, -beta);
    m_cameraPosition = m_targetPosition0 + turn * m_targetCameraVector0;
}

void BMCamera::translateCamera(const glm::vec2& delta, float multiplier) {
    // Visible extent at the current distance. At distance 1 with a 65 degree view, 2 * tan(32.5
    // degrees) gives about 1.27, so deltas move the scene in fractions of that extent.
    const float height = 2.0f * getDistanceToTarget() * std::tan(glm::radians(m_viewAngle) / 2.0f);
    const glm::vec3 right =
        glm::normalize(glm::cross(m_yaxisp, m_cameraPosition - m_targetPosition));
    const glm::vec3 shift = -(height * multiplier * delta.x) * right +
                            glm::vec3(0.0f, (height / m_aspect) * multiplier * delta.y, 0.0f);
    // Camera and target move by the same shift, which keeps the view direction and distance
    // unchanged.
    m_targetPosition = m_targetPosition0 + shift;
    m_cameraPosition = m_cameraPosition0 + shift;
}

void BMCamera::slideCamera(float scale) {
    // Dividing the saved distance by the gesture scale zooms in when scale exceeds 1. From 1.0,
    // scale 2 gives 0.5, while scale 0.2 gives 5, which is clamped to 2.5.
    const float distance =
        std::clamp(m_distanceToTarget0 / scale, m_minDistanceToTarget, m_maxDistanceToTarget);
    setDistanceToTarget(distance);
}

void BMCamera::setBehaviorMode(int mode) {
    if (mode != 1 && mode != 2)
        return;
    m_projectionType = kProjectionOrthographic;
    m_viewAngle = 40.0f;
    if (mode == 2)
        m_alignCamera = true;
}

void BMCamera::flipCameraAroundXY() {
    // Mirrors the camera through the plane z = target.z, so with target z 0 a camera at z 1.2
    // moves to -1.2. The new position is then saved as the snapshot for the next gesture.
    m_cameraPosition.z = m_targetPosition.z - (m_cameraPosition.z - m_targetPosition.z);
    overwriteStatus();
}

glm::mat4 BMCamera::getModelViewMatrix() {
    glm::vec3 camera = m_cameraPosition;
    if (m_alignCamera) {
        // Only the copy used for the view is moved in front of the target; the stored camera
        // position keeps its x and y.
        camera.x = m_targetPosition.x;
        camera.y = m_targetPosition.y;
    }
    m_theta = getThetaForCamera(camera, m_targetPosition);
    m_phi = getPhiForCamera(camera, m_targetPosition);
    // Pitch after yaw, so the view's horizontal axis stays level (no roll).
    m_rotation = glm::normalize(axisRotation(m_xaxisp, glm::half_pi<float>() - m_theta) *
                                axisRotation(m_yaxisp, m_phi));
    // A camera at (0, 0, 1) aimed at the origin gets theta pi/2 and phi 0, which yields an
    // identity rotation, so the view is a plain translation by (0, 0, -1).
    glm::mat4 m = m_modelViewMatrixIdentity * glm::mat4_cast(m_rotation);
    m = glm::translate(m, -camera);
    m_modelViewMatrix = m;
    return m;
}

glm::mat4 BMCamera::getProjectionMatrix() {
    glm::mat4 p(0.0f);
    if (m_projectionType == kProjectionPerspective) {
        const float f = 1.0f / std::tan(glm::radians(m_viewAngle) / 2.0f);
        p[0][0] = f / m_aspect;
        p[1][1] = f;
        p[2][2] = (m_nearPlane + m_farPlane) / (m_nearPlane - m_farPlane);
        p[2][3] = -1.0f;
        // The standard OpenGL perspective form: column 2 row 3 holds -1 so clip w becomes -z, and
        // depth maps the near and far planes to -1 and 1.
        p[3][2] = 2.0f * m_farPlane * m_nearPlane / (m_nearPlane - m_farPlane);
    } else {
        // b is the horizontal half-extent at the target's distance; the vertical half-extent is b
        // / aspect. Mode 1 at distance 1 gives tan(20 degrees), about 0.364.
        const float b = getDistanceToTarget() * std::tan(glm::radians(m_viewAngle) / 2.0f);
        p[0][0] = 1.0f / b;
        p[1][1] = m_aspect / b;
        // Clip depth is -0.01 times view z, so points within 100 units in front of or behind the
        // camera stay inside [-1, 1].
        p[2][2] = -0.01f;
        p[3][3] = 1.0f;
    }
    m_projectionMatrix = m_projectionMatrixIdentity * p;
    return m_projectionMatrix;
}

} // namespace cutivo
