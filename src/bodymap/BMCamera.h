/*
 * Declares the orbit camera's state. It holds live camera and target positions, and a gesture
 * snapshot of both positions plus the target-to-camera vector, angles and distance, which rotate,
 * translate and slide read from. It also holds the limits those gestures clamp to, projection
 * settings, and the angles and matrices cached by the matrix getters. The position setters leave
 * the snapshot alone, so overwriteStatus has to run after them for a gesture to start from the new
 * positions.
 */
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace cutivo {

// Orbit camera of the 3D body map. Gestures start with overwriteStatus() and then apply their
// accumulated delta to the state saved there. Matrices are column-major, as OpenGL uses them.
class BMCamera {
public:
    static constexpr int kProjectionOrthographic = 0;
    static constexpr int kProjectionPerspective = 1;

    const glm::vec3& cameraPosition() const { return m_cameraPosition; }
    const glm::vec3& targetPosition() const { return m_targetPosition; }
    // Changes only the live position; the gesture snapshot and the cached matrices are refreshed
    // separately.
    void setCameraPosition(const glm::vec3& position) { m_cameraPosition = position; }
    void setTargetPosition(const glm::vec3& position) { m_targetPosition = position; }
    const glm::vec3& cameraPosition0() const { return m_cameraPosition0; }
    const glm::vec3& targetPosition0() const { return m_targetPosition0; }

    float theta() const { return m_theta; }
    float phi() const { return m_phi; }
    float aspect() const { return m_aspect; }
    float viewAngle() const { return m_viewAngle; }
    int projectionType() const { return m_projectionType; }
    bool alignCamera() const { return m_alignCamera; }
    float minDistanceToTarget() const { return m_minDistanceToTarget; }
    float maxDistanceToTarget() const { return m_maxDistanceToTarget; }
    float minAngleFromZ() const { return m_minAngleFromZ; }
    float maxAngleFromZ() const { return m_maxAngleFromZ; }
    const glm::quat& rotation() const { return m_rotation; }
    const glm::mat4& modelViewMatrix() const { return m_modelViewMatrix; }
    const glm::mat4& projectionMatrix() const { return m_projectionMatrix; }

    // Stores width / height. The orthographic projection and translateCamera divide by it for the
    // vertical extent.
    void setCameraAspectWidth(float width, float height);
    void setProjectionType(int type) { m_projectionType = type; }
    float getDistanceToTarget() const;
    void setDistanceToTarget(float distance);

    // Polar angle from the vertical axis of the target-to-camera direction (0 above, pi below).
    static float getThetaForCamera(const glm::vec3& camera, const glm::vec3& target);
    // Azimuth in [0, 2 pi).
    static float getPhiForCamera(const glm::vec3& camera, const glm::vec3& target);

    void overwriteStatus();
    void rotateCamera(const glm::vec2& delta, float multiplier);
    void translateCamera(const glm::vec2& delta, float multiplier);
    void slideCamera(float scale);
    // 1: orthographic with a 40 degree view; 2: the same, kept straight in front of the target.
    void setBehaviorMode(int mode);
    void flipCameraAroundXY();

    glm::mat4 getModelViewMatrix();
    glm::mat4 getProjectionMatrix();

private:
    glm::vec3 m_cameraPosition{1.0f, 0.0f, 0.0f};
    glm::vec3 m_targetPosition{0.0f};
    // Snapshot fields written only by overwriteStatus, so every gesture frame is computed from the
    // gesture's start rather than from the previous frame.
    glm::vec3 m_cameraPosition0{0.0f};
    glm::vec3 m_targetPosition0{0.0f};
    glm::vec3 m_targetCameraVector0{0.0f};
    float m_theta0 = 0.0f;
    float m_phi0 = 0.0f;
    float m_distanceToTarget0 = 0.0f;
    // Recomputed in getModelViewMatrix, so these hold the values from the latest matrix request.
    float m_theta = 0.0f;
    float m_phi = 0.0f;
    // Bounds applied by slideCamera; setDistanceToTarget itself does not clamp.
    float m_minDistanceToTarget = 0.1f;
    float m_maxDistanceToTarget = 2.5f;
    // Polar angles in radians, about 17 and 166 degrees from straight above, which keep
    // rotateCamera off the vertical.
    float m_minAngleFromZ = 0.3f;
    float m_maxAngleFromZ = 2.9f;
    float m_aspect = 1.0f;
    // Used only by the perspective projection.
    float m_nearPlane = 0.01f;
    float m_farPlane = 50.0f;
    // Full field of view in degrees. It sets the perspective frustum, the orthographic extent and
    // the pan scale.
    float m_viewAngle = 65.0f;
    int m_projectionType = kProjectionOrthographic;
    bool m_alignCamera = false;
    glm::vec3 m_xaxisp{1.0f, 0.0f, 0.0f};
    glm::vec3 m_yaxisp{0.0f, 1.0f, 0.0f};
    glm::vec3 m_zaxisp{0.0f, 0.0f, 1.0f};
    glm::quat m_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::mat4 m_modelViewMatrix{1.0f};
    glm::mat4 m_projectionMatrix{1.0f};
    // Pre-multiplied onto the computed matrices; as identities they leave them unchanged.
    glm::mat4 m_modelViewMatrixIdentity{1.0f};
    glm::mat4 m_projectionMatrixIdentity{1.0f};
};

} // namespace cutivo
