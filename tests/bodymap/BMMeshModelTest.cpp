/*
 * Checks BMMeshModel on body meshes 1 to 4 from BodyMapResources and on the built-in cube 5. The
 * tests cover each body's bounding box and normals, shared mesh loading, ray picking, conversion
 * between map pixels and body x and y, and markers moved between the 2D map and the surface. They
 * also count vertices inside a view frustum. Map conversions take a side of 1 for the front view
 * and -1 for the back.
 */
#include "bodymap/BMMeshModel.h"
#include "bodymap/qt/BodyMapResources.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace cutivo {
namespace {

TEST(BMMeshModel, bodiesSitInTheBodyFrame) {
    for (const int number : {1, 2, 3, 4}) {
        const BMMeshModel model = BodyMapResources::createModel(number);
        ASSERT_GT(model.numberOfVertices(), 0) << number;
        // The box starts inverted, so the first vertex sets both corners.
        glm::vec3 low(std::numeric_limits<float>::max()),
            high(std::numeric_limits<float>::lowest());
        for (int v = 0; v < model.numberOfVertices(); ++v) {
            low = glm::min(low, model.mesh().vertex(std::size_t(v)));
            high = glm::max(high, model.mesh().vertex(std::size_t(v)));
            const float* n = model.normals() + 3 * v;
            ASSERT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-4f);
        }
        // Each body spans height 0 to 1, is centred on x = 0, is under 0.5 wide and under 0.35
        // deep, and has unit-length normals.
        EXPECT_NEAR(low.y, 0.0f, 2e-3f) << number;
        EXPECT_NEAR(high.y, 1.0f, 2e-3f) << number;
        EXPECT_NEAR(low.x + high.x, 0.0f, 1e-3f) << number;
        EXPECT_LT(high.x, 0.25f);
        EXPECT_LT(high.z - low.z, 0.35f);
        // The vertex count must be a whole number of triangles.
        EXPECT_EQ(model.numberOfVertices() % 3, 0);
    }
    EXPECT_GE(BodyMapResources::createModel(1).numberOfVertices(), 100000);
    // Model 3 has exactly half as many vertices as model 1.
    EXPECT_EQ(BodyMapResources::createModel(3).numberOfVertices() * 2,
              BodyMapResources::createModel(1).numberOfVertices());
}

TEST(BMMeshModel, meshesAreLoadedOnceAndShared) {
    // The mesh is cached per model number, so repeated calls return the same object and models
    // built from it share one position array. An unknown number gives null.
    EXPECT_EQ(BodyMapResources::meshForModel(2).get(), BodyMapResources::meshForModel(2).get());
    EXPECT_EQ(BodyMapResources::createModel(2).positions(),
              BodyMapResources::createModel(2).positions());
    EXPECT_EQ(BodyMapResources::meshForModel(9), nullptr);
}

TEST(BMMeshModel, frontFacesPointOutward) {
    // Seen from the front or the back, the first surface faces the viewer.
    const BMMeshModel model = BodyMapResources::createModel(1);
    for (const auto& [x, y] : {std::pair{0.06f, 0.3f}, std::pair{0.0f, 0.55f},
                               std::pair{0.0f, 0.7f}, std::pair{0.0f, 0.9f}}) {
        // A ray from z = 5 to z = -5 must hit with a normal pointing toward +z, and the reverse
        // ray with one pointing toward -z.
        const BMRayHit hit = model.getIntersectionWithRay({x, y, 5.0f}, {x, y, -5.0f});
        ASSERT_TRUE(hit.success) << y;
        EXPECT_GT(hit.normal.z, 0.0f) << y;
        const BMRayHit back = model.getIntersectionWithRay({x, y, -5.0f}, {x, y, 5.0f});
        EXPECT_LT(back.normal.z, 0.0f) << y;
    }
}

TEST(BMMeshModel, palmViewsLookAtTheHands) {
    for (const int number : {1, 2}) {
        const BMMeshModel model = BodyMapResources::createModel(number);
        const BMCameraPresets& p = model.presets();
        for (const glm::vec3 target :
             {p.defaultLeftPalmPositionTarget, p.defaultRightPalmPositionTarget}) {
            // A vertical line through the palm target crosses the hand near y = 0.55.
            const BMRayHit down = model.getIntersectionWithRay({target.x, 0.62f, target.z},
                                                               {target.x, 0.35f, target.z});
            ASSERT_TRUE(down.success) << number;
            EXPECT_GT(down.point.y, 0.45f);
            EXPECT_LT(down.point.y, 0.62f);
        }
    }
}

TEST(BMMeshModel, convertsImagePixelsToBodyAndBack) {
    const BMMeshModel model = BodyMapResources::createModel(1);
    const BMMapFrame& f = model.frame2D();
    const glm::vec2 top = model.convertImageXYtoMeshXY(f.centerX2D, f.topBoundary2D, 1);
    EXPECT_FLOAT_EQ(top.x, 0.0f);
    EXPECT_FLOAT_EQ(top.y, 1.0f);
    // A point 100 pixels right of the centre gives a positive x, side -1 mirrors that x, and the
    // bottom row maps to y = 0.
    const glm::vec2 right = model.convertImageXYtoMeshXY(f.centerX2D + 100, f.bottomBoundary2D, 1);
    const glm::vec2 mirrored =
        model.convertImageXYtoMeshXY(f.centerX2D + 100, f.bottomBoundary2D, -1);
    EXPECT_GT(right.x, 0.0f);
    EXPECT_EQ(mirrored.x, -right.x);
    EXPECT_EQ(right.y, 0.0f);

    // Every pixel of the body converts to a body point and back to itself.
    for (int xi = f.leftBoundary2D; xi <= f.rightBoundary2D; xi += 7)
        for (int yi = f.topBoundary2D; yi <= f.bottomBoundary2D; yi += 13)
            for (const int side : {1, -1}) {
                const glm::vec2 p = model.convertImageXYtoMeshXY(xi, yi, side);
                EXPECT_EQ(model.convertMeshXYtoImageXY(p.x, p.y, float(side)), glm::ivec2(xi, yi));
            }
}

TEST(BMMeshModel, clampsToTheBodyBox) {
    const BMMeshModel model = BodyMapResources::createModel(2);
    const BMMapFrame& f = model.frame2D();
    // Points above y = 1, below y = 0 or beyond the body's width clamp to the frame edge.
    EXPECT_EQ(model.convertMeshXYtoImageXY(0.0f, 1.4f, 1.0f),
              glm::ivec2(f.centerX2D, f.topBoundary2D));
    EXPECT_EQ(model.convertMeshXYtoImageXY(0.0f, -0.2f, 1.0f),
              glm::ivec2(f.centerX2D, f.bottomBoundary2D));
    EXPECT_EQ(model.convertMeshXYtoImageXY(-0.6f, 0.5f, 1.0f).x, f.leftBoundary2D);
    EXPECT_EQ(model.convertMeshXYtoImageXY(0.6f, 0.5f, 1.0f).x, f.rightBoundary2D);
    // Seen from the back the same body point lies on the other side of the map.
    EXPECT_EQ(model.convertMeshXYtoImageXY(0.6f, 0.5f, -1.0f).x, f.leftBoundary2D);
}

TEST(BMMeshModel, markersRoundTripBetweenTheMapAndTheSurface) {
    const BMMeshModel model = BodyMapResources::createModel(3);
    for (const glm::vec3 start : {glm::vec3(0.05f, 0.65f, 5), glm::vec3(-0.08f, 0.3f, 5),
                                  glm::vec3(0.03f, 0.9f, 5), glm::vec3(0.1f, 0.2f, -5)}) {
        // Each ray starts at z = 5 or z = -5 and runs to the opposite z, so the last case hits the
        // back of the body.
        const BMRayHit hit = model.getIntersectionWithRay(start, {start.x, start.y, -start.z});
        ASSERT_TRUE(hit.success);
        BMMarker marker{hit.point, hit.normal, glm::vec3(0.0f), 1.5f, BMMarker::kSelected};
        const BMMarker on2D = model.convert3Dto2DForMarker(marker);
        // position2D.z holds the side: 1 for front hits and -1 for back hits.
        EXPECT_EQ(on2D.position2D.z, start.z > 0 ? 1.0f : -1.0f);
        EXPECT_EQ(on2D.radius, 1.5f);
        const BMMarker back3D = model.convert2Dto3DForMarker(on2D);
        // This is one pixel in body units, because height 1 spans the rows between the top and
        // bottom boundaries. z is allowed a looser 0.02.
        const float pixel = 1.0f / float(model.bottomBoundary2D() - model.topBoundary2D());
        EXPECT_NEAR(back3D.position.x, hit.point.x, pixel);
        EXPECT_NEAR(back3D.position.y, hit.point.y, pixel);
        EXPECT_NEAR(back3D.position.z, hit.point.z, 0.02f);
        EXPECT_EQ(back3D.position2D, on2D.position2D);
        EXPECT_EQ(back3D.state, BMMarker::kSelected);
    }
}

TEST(BMMeshModel, aPixelBesideTheBodyKeepsAFlatMarker) {
    const BMMeshModel model = BodyMapResources::createModel(1);
    for (const float side : {1.0f, -1.0f}) {
        // A pixel at the left boundary on row 30 lies beside the body. Conversion leaves it flat
        // at z = 0, with a normal pointing toward the viewing side.
        const BMMarker outside{glm::vec3(0.0f), glm::vec3(0.0f),
                               glm::vec3(float(model.leftBoundary2D()), 30.0f, side), 1.0f, 0};
        const BMMarker converted = model.convert2Dto3DForMarker(outside);
        const glm::vec2 flat = model.convertImageXYtoMeshXY(model.leftBoundary2D(), 30, int(side));
        EXPECT_EQ(converted.position, glm::vec3(flat, 0.0f));
        EXPECT_EQ(converted.normal, glm::vec3(0.0f, 0.0f, side));
    }
}

TEST(BMMeshModel, unitCubeHasNoConstantsAndAnswersRays) {
    // Model 5 is a cube of 12 triangles with no map frame and no camera presets. Its first face
    // lies at y = -1 and faces down.
    const BMMeshModel cube = BMMeshModel::initWithModelNumber(5);
    EXPECT_EQ(cube.numberOfVertices(), 36);
    EXPECT_EQ(cube.frame2D(), BMMapFrame{});
    EXPECT_EQ(cube.presets().defaultFrontTorsoPositionCamera, glm::vec3(0.0f));
    EXPECT_EQ(glm::vec3(cube.positions()[0], cube.positions()[1], cube.positions()[2]),
              glm::vec3(1, -1, 1));
    EXPECT_EQ(glm::vec3(cube.normals()[0], cube.normals()[1], cube.normals()[2]),
              glm::vec3(0, -1, 0));

    const BMRayHit hit = cube.getIntersectionWithRay({0.2f, 0.3f, 5}, {0.2f, 0.3f, -5});
    ASSERT_TRUE(hit.success);
    // The ray from z = 5 meets the face at z = 1 first and takes that face's normal.
    EXPECT_NEAR(hit.point.z, 1.0f, 1e-6f);
    EXPECT_EQ(hit.normal, glm::vec3(0, 0, 1));
    // The far point limits the ray; pointing away misses.
    EXPECT_FALSE(cube.getIntersectionWithRay({0, 0, 5}, {0, 0, 1.5f}).success);
    // A miss returns a zero point and a zero normal.
    const BMRayHit away = cube.getIntersectionWithRay({0, 0, 5}, {0, 0, 9});
    EXPECT_FALSE(away.success);
    EXPECT_EQ(away.point, glm::vec3(0.0f));
    EXPECT_EQ(away.normal, glm::vec3(0.0f));
}

TEST(BMMeshModel, countsVerticesInsideTheFrustum) {
    const BMMeshModel cube = BMMeshModel::initWithModelNumber(5);
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0.0f), glm::vec3(0, 1, 0));
    // The camera sits at z = 5 and the cube spans z from -1 to 1. A far plane of 50 therefore
    // keeps all 36 vertices, and a far plane of 3 keeps none.
    EXPECT_EQ(cube.pointsInsideFrustumForProjMat(glm::perspective(1.0f, 1.0f, 0.1f, 50.0f), view),
              36);
    EXPECT_EQ(cube.pointsInsideFrustumForProjMat(glm::perspective(1.0f, 1.0f, 0.1f, 3.0f), view),
              0);
    // Only the x = +1 corners: each of the 4 corners is shared by several triangles.
    const glm::mat4 rightHalf = glm::ortho(0.5f, 2.0f, -2.0f, 2.0f, 0.1f, 50.0f);
    int expected = 0;
    // This counts vertices with x = +1, each once per triangle that uses it, which matches how the
    // frustum count is reported.
    for (int v = 0; v < 36; ++v)
        expected += cube.positions()[3 * v] > 0.0f ? 1 : 0;
    EXPECT_EQ(cube.pointsInsideFrustumForProjMat(rightHalf, view), expected);
    // Every body vertex has x under 0.25, so none reaches a box that starts at x = 0.5.
    EXPECT_EQ(BMMeshModel::initWithModelNumber(1).pointsInsideFrustumForProjMat(rightHalf, view),
              0);

    const BMMeshModel body = BodyMapResources::createModel(1);
    const glm::mat4 bodyView =
        glm::lookAt(glm::vec3(0, 0.5f, 3), glm::vec3(0, 0.5f, 0), glm::vec3(0, 1, 0));
    // Looking at y = 0.5 from z = 3, a box of half-size 1 holds the whole body. A box from 0 to 1
    // in view-space y keeps only the vertices above body height 0.5.
    EXPECT_EQ(body.pointsInsideFrustumForProjMat(glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f),
                                                 bodyView),
              body.numberOfVertices());
    const int upper = body.pointsInsideFrustumForProjMat(
        glm::ortho(-1.0f, 1.0f, 0.0f, 1.0f, 0.1f, 10.0f), bodyView);
    EXPECT_GT(upper, 0);
    EXPECT_LT(upper, body.numberOfVertices());
}

} // namespace
} // namespace cutivo
