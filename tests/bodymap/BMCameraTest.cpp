/*
 * Checks BMCamera's view and projection matrices against glm and checks its angle conventions. It
 * also checks the orbit, zoom and pan gestures, which start from the state saved by
 * overwriteStatus and clamp to fixed limits. BMTrajectory is checked for an eased flight between
 * two times.
 */
#include "bodymap/BMCamera.h"
#include "bodymap/BMTrajectory.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

namespace cutivo {
namespace {

void expectMatrixNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << "column " << c << " row " << r;
}

TEST(BMCamera, modelViewIsALookAtWithTheWorldVertical) {
    for (const glm::vec3 camera : {glm::vec3(0, 1, 10), glm::vec3(-3, 1, 5), glm::vec3(2, -1, -3),
                                   glm::vec3(0.22f, 0.62f, 2.2f), glm::vec3(-1, 0.5f, 0)}) {
        BMCamera cam;
        cam.setCameraPosition(camera);
        cam.setTargetPosition({0, 0.5f, 0});
        expectMatrixNear(cam.getModelViewMatrix(),
                         glm::lookAt(camera, glm::vec3(0, 0.5f, 0), glm::vec3(0, 1, 0)), 1e-5f);
    }
}

TEST(BMCamera, alignedCameraLooksStraightAlongZ) {
    BMCamera cam;
    // In behaviour mode 2 the view looks along -z from the target's x and y at the camera's z,
    // while cameraPosition still returns the stored point.
    cam.setBehaviorMode(2);
    cam.setCameraPosition({1.5f, 2.0f, 3.0f});
    cam.setTargetPosition({0.1f, 0.5f, 0.0f});
    expectMatrixNear(
        cam.getModelViewMatrix(),
        glm::lookAt(glm::vec3(0.1f, 0.5f, 3.0f), glm::vec3(0.1f, 0.5f, 0.0f), glm::vec3(0, 1, 0)),
        1e-5f);
    EXPECT_EQ(cam.cameraPosition(), glm::vec3(1.5f, 2.0f, 3.0f));
    EXPECT_EQ(cam.projectionType(), BMCamera::kProjectionOrthographic);
    EXPECT_FLOAT_EQ(cam.viewAngle(), 40.0f);
}

TEST(BMCamera, anglesFollowTheirConventions) {
    const glm::vec3 target(0.0f);
    // Theta is the polar angle from +y: 0 above, pi below and pi/2 on the horizon. Phi is the
    // azimuth, 0 toward +z and 1.5 pi toward +x.
    EXPECT_NEAR(BMCamera::getThetaForCamera({0, 1, 0}, target), 0.0f, 1e-6f);
    EXPECT_NEAR(BMCamera::getThetaForCamera({0, -1, 0}, target), glm::pi<float>(), 1e-6f);
    EXPECT_NEAR(BMCamera::getThetaForCamera({0, 0, 1}, target), glm::half_pi<float>(), 1e-6f);
    EXPECT_NEAR(BMCamera::getPhiForCamera({0, 0, 1}, target), 0.0f, 1e-6f);
    EXPECT_NEAR(BMCamera::getPhiForCamera({1, 0, 0}, target), 1.5f * glm::pi<float>(), 1e-6f);
}

TEST(BMCamera, orbitStopsAtThePolarLimitsAndKeepsTheDistance) {
    for (const float drag : {-10000.0f, 10000.0f}) {
        BMCamera cam;
        cam.setCameraPosition({0, 0.5f, 2});
        cam.setTargetPosition({0, 0.5f, 0});
        cam.overwriteStatus();
        // 0.01745329 converts degrees to radians. A huge drag in either direction stops theta at
        // 0.3 or 2.9 radians, and the distance and target stay unchanged.
        cam.rotateCamera({30.0f, drag}, 0.01745329f);
        const float theta = BMCamera::getThetaForCamera(cam.cameraPosition(), cam.targetPosition());
        EXPECT_NEAR(theta, drag > 0 ? 0.3f : 2.9f, 1e-5f);
        EXPECT_NEAR(cam.getDistanceToTarget(), 2.0f, 1e-5f);
        EXPECT_EQ(cam.targetPosition(), glm::vec3(0, 0.5f, 0));
    }
}

TEST(BMCamera, orbitTurnsAboutTheVerticalFromTheSavedState) {
    BMCamera cam;
    cam.setCameraPosition({0, 0, 2});
    cam.overwriteStatus();
    cam.rotateCamera({90.0f, 0.0f}, 0.01745329f);
    // Rotation is applied to the state saved by overwriteStatus rather than added to the last
    // result, so 90 degrees about +y takes (0, 0, 2) to (-2, 0, 0) both times.
    cam.rotateCamera({90.0f, 0.0f}, 0.01745329f); // same accumulated delta: same place
    EXPECT_NEAR(cam.cameraPosition().x, -2.0f, 1e-5f);
    EXPECT_NEAR(cam.cameraPosition().z, 0.0f, 1e-5f);
}

TEST(BMCamera, zoomStopsAtTheDistanceLimits) {
    // slideCamera divides the saved distance by the scale and then clamps it: 1 / 100 becomes the
    // minimum 0.1, 1 / 0.01 becomes the maximum 2.5, and 1 / 2 gives 0.5 unchanged.
    for (const auto& [scale, distance] :
         {std::pair{100.0f, 0.1f}, std::pair{0.01f, 2.5f}, std::pair{2.0f, 0.5f}}) {
        BMCamera cam;
        cam.setCameraPosition({0, 0.5f, 1});
        cam.setTargetPosition({0, 0.5f, 0});
        cam.overwriteStatus();
        cam.slideCamera(scale);
        EXPECT_NEAR(cam.getDistanceToTarget(), distance, 1e-5f);
        EXPECT_NEAR(cam.cameraPosition().x, 0.0f, 1e-6f);
    }
}

TEST(BMCamera, panMovesCameraAndTargetTogether) {
    BMCamera cam;
    cam.setCameraPosition({0, 0.5f, 1});
    cam.setTargetPosition({0, 0.5f, 0});
    cam.setCameraAspectWidth(200, 100);
    cam.overwriteStatus();
    cam.translateCamera({0.5f, 0.25f}, 1.0f);
    // This is the visible height at distance 1 for a 65 degree view angle. The pan moves the
    // target by -0.5 of this height in x and by 0.25 of half of it in y.
    const float height = 2.0f * std::tan(glm::radians(65.0f) / 2.0f);
    EXPECT_NEAR(cam.targetPosition().x, -0.5f * height, 1e-5f);
    EXPECT_NEAR(cam.targetPosition().y, 0.5f + height / 2.0f * 0.25f, 1e-5f);
    EXPECT_NEAR(cam.cameraPosition().z - cam.targetPosition().z, 1.0f, 1e-6f);
}

TEST(BMCamera, flipMirrorsTheCameraThroughTheTargetPlane) {
    BMCamera cam;
    cam.setCameraPosition({0.3f, 0.6f, 2.0f});
    cam.setTargetPosition({0.0f, 0.5f, 0.25f});
    cam.flipCameraAroundXY();
    // The camera's z is mirrored through the target's z, giving 2 * 0.25 - 2.0 = -1.5, and the
    // saved position follows it.
    EXPECT_EQ(cam.cameraPosition(), glm::vec3(0.3f, 0.6f, -1.5f));
    EXPECT_EQ(cam.cameraPosition0(), cam.cameraPosition());
}

TEST(BMCamera, projectionMatrices) {
    BMCamera cam;
    cam.setCameraPosition({0, 0, 2});
    cam.setCameraAspectWidth(2, 1);
    const glm::mat4 ortho = cam.getProjectionMatrix();
    // The default projection is orthographic. With aspect 2, x scales by 1 / b and y by 2 / b, and
    // the -0.01 depth entry implies a depth range of 200.
    const float b = 2.0f * std::tan(glm::radians(65.0f) / 2.0f);
    EXPECT_NEAR(ortho[0][0], 1.0f / b, 1e-6f);
    EXPECT_NEAR(ortho[1][1], 2.0f / b, 1e-6f);
    EXPECT_FLOAT_EQ(ortho[2][2], -0.01f);
    EXPECT_FLOAT_EQ(ortho[3][3], 1.0f);
    EXPECT_FLOAT_EQ(ortho[3][2], 0.0f);

    cam.setProjectionType(BMCamera::kProjectionPerspective);
    expectMatrixNear(cam.getProjectionMatrix(),
                     glm::perspective(glm::radians(65.0f), 2.0f, 0.01f, 50.0f), 1e-5f);
}

TEST(BMTrajectory, easesFromStartToEnd) {
    // The flight runs from t = 1 to t = 3, and positions outside that range clamp to the ends. The
    // fractions follow 3u^2 - 2u^3, so u = 0.25 gives 0.15625 and u = 0.75 gives 0.84375.
    const auto flight = BMTrajectory::initWithStartPosition({0, 0, 0}, {2, 4, -6}, 1.0f, 3.0f);
    EXPECT_EQ(flight.getPositionForTime(0.5f), glm::vec3(0, 0, 0));
    EXPECT_EQ(flight.getPositionForTime(1.0f), glm::vec3(0, 0, 0));
    EXPECT_EQ(flight.getPositionForTime(2.0f), glm::vec3(1, 2, -3));
    EXPECT_EQ(flight.getPositionForTime(3.0f), glm::vec3(2, 4, -6));
    EXPECT_EQ(flight.getPositionForTime(10.0f), glm::vec3(2, 4, -6));
    EXPECT_NEAR(flight.computePositionAlongTrajectoryForTime(1.5f), 0.15625f, 1e-6f);
    EXPECT_NEAR(flight.computePositionAlongTrajectoryForTime(2.5f), 0.84375f, 1e-6f);
    EXPECT_LT(flight.getPositionForTime(1.01f).x, 0.01f); // eases in
}

TEST(BMTrajectory, aFlightWithoutDurationArrivesAtOnce) {
    // With equal start and end times, the position jumps to the end exactly at that time.
    const auto flight = BMTrajectory::initWithStartPosition({0, 0, 0}, {1, 1, 1}, 2.0f, 2.0f);
    EXPECT_EQ(flight.getPositionForTime(1.9f), glm::vec3(0, 0, 0));
    EXPECT_EQ(flight.getPositionForTime(2.0f), glm::vec3(1, 1, 1));
}

} // namespace
} // namespace cutivo
