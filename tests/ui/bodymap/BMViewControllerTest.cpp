/*
 * Tests the body-map view controller without drawing anything: picking, adding, moving and
 * relocating markers as seen by a recording delegate, the options start reads from the delegate,
 * the opening, region and marker camera flights, drag, orbit, pan and zoom gestures, the lights,
 * the marker pulse and the placing of map-only markers on the body. Each case builds a controller
 * over the unit cube or a body mesh loaded by number, starts it with an 800 by 600 viewport and
 * steps it with update. Frame counts are chosen so that a 1-second flight gets 31 updates, a
 * 1.5-second one 46 and a half-second one 16, just over thirty per second.
 */
#include "ui/bodymap/BMViewController.h"

#include "RecordingDelegate.h"
#include "bodymap/qt/BodyMapResources.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace cutivo {
namespace {

using testing::markerAt;
using testing::RecordingDelegate;

// Viewport given to every start call; the pan and drag tests move the pointer by fractions of it.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The real body mesh for a model number, for tests whose flights, presets or ray casts depend on
// the body's shape.
BMMeshModel body(int number) {
    return BodyMapResources::createModel(number);
}

// Ignores the requested number and always builds the unit cube, keeping marker tests free of the
// body meshes.
BMMeshModel cube(int) {
    return BMMeshModel::initWithModelNumber(BMMeshModel::kUnitCube);
}

// A successful hit made by hand, so click handling is tested without casting a ray.
BMRayHit hitAt(const glm::vec3& point, const glm::vec3& normal = {0.0f, 0.0f, 1.0f}) {
    return {point, normal, true};
}

// Each update call is one animation frame.
void runFrames(BMViewController& view, int frames) {
    for (int i = 0; i < frames; ++i)
        view.update();
}

// Component-wise comparison; the default tolerance absorbs float rounding along different
// computation paths.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A started view over the unit cube whose markers are the delegate's.
struct CubeView {
    // Declared before the view so it exists when the view's initializer takes it by reference.
    RecordingDelegate delegate;
    BMViewController view{delegate, cube};
    // Markers must be in the delegate before start, which reads them from it.
    explicit CubeView(std::vector<BMMarker> markers) {
        delegate.markers = std::move(markers);
        view.start(kWidth, kHeight);
    }
};

// The cases pin the pick distance at 0.05: an offset of 0.049 picks marker 0, exactly 0.05 is
// already a miss.
TEST(BMViewController, selectClickNeedsAMarkerStrictlyCloserThanPickDistance) {
    // Click offset along x from marker 0, the index reported to the delegate, and the selection
    // afterwards.
    struct Case {
        float offset;
        int reported;
        int selectedAfter;
    };
    // Marker 1 starts selected; a miss leaves it so.
    for (const Case c :
         {Case{0.049f, 0, 0}, Case{0.05f, -1, 1}, Case{0.0f, 0, 0}, Case{0.2f, -1, 1}}) {
        // Marker 1 sits at least 0.58 from every click, so only marker 0 can be picked.
        CubeView v({markerAt({0, 0, 1}, {0, 0, 1}), markerAt({0.5f, 0.5f, 1}, {0, 0, 1}, 1)});
        v.view.handleClick(hitAt({c.offset, 0.0f, 1.0f}));
        // A miss is still reported, as -1, and leaves marker 1 selected.
        ASSERT_EQ(v.delegate.selected, std::vector<int>{c.reported}) << c.offset;
        EXPECT_EQ(v.view.selectedMarkerIndex(), c.selectedAfter) << c.offset;
        // The mode after start is Select, which never adds.
        EXPECT_TRUE(v.delegate.added.empty());
    }
}

TEST(BMViewController, nearestMarkerWinsAndTiesGoToTheEarlier) {
    CubeView v({markerAt({0.03f, 0, 1}, {0, 0, 1}), markerAt({-0.03f, 0, 1}, {0, 0, 1}),
                markerAt({0.0f, 0.01f, 1}, {0, 0, 1}), markerAt({0.0f, -0.01f, 1}, {0, 0, 1})});
    // Markers 2 and 3 are both 0.01 away; the earlier index, 2, wins.
    EXPECT_EQ(v.view.nearestMarker({0, 0, 1}), 2);
    EXPECT_EQ(v.view.nearestMarker({0.0f, 0.02f, 1}), 2);
    EXPECT_EQ(v.view.nearestMarker({0.03f, 0.0f, 1.0f}), 0);
    // Half a unit off the face every marker lies beyond the pick distance, so no index comes back
    // rather than the closest one.
    EXPECT_EQ(v.view.nearestMarker({0.0f, 0.0f, 0.5f}), std::nullopt);
    v.view.handleClick(hitAt({0, 0, 1}));
    EXPECT_EQ(v.delegate.selected, std::vector<int>{2});
    // Equal distances: the earlier marker.
    CubeView tie({markerAt({0.02f, 0, 1}, {0, 0, 1}), markerAt({-0.02f, 0, 1}, {0, 0, 1})});
    // Both markers are 0.02 away; marker 0 is reported and becomes the only one with state 1.
    tie.view.handleClick(hitAt({0, 0, 1}));
    EXPECT_EQ(tie.delegate.selected, std::vector<int>{0});
    EXPECT_EQ(tie.view.markers()[0].state, 1);
    EXPECT_EQ(tie.view.markers()[1].state, 0);
}

TEST(BMViewController, addModePlacesANewMarkerWithItsMapPoint) {
    CubeView v({markerAt({0.9f, 0.9f, 1}, {0, 0, 1})});
    v.view.setTaskMode(BMViewController::AddOrMove);
    // A click right on an existing marker still adds in add mode.
    v.view.handleClick(hitAt({0.9f, 0.9f, 1.0f}, {0, 0, -1}));
    ASSERT_EQ(v.delegate.added.size(), 1u);
    const BMMarker& added = v.delegate.added[0];
    // The new marker keeps the hit point, starts selected with radius 1, and its map point's z
    // follows the hit normal, here -1.
    EXPECT_EQ(added.position, glm::vec3(0.9f, 0.9f, 1.0f));
    EXPECT_EQ(added.state, 1);
    EXPECT_EQ(added.radius, 1.0f);
    EXPECT_EQ(added.position2D.z, -1.0f);
    // The controller appends the marker to its own list and selects it, besides telling the
    // delegate.
    EXPECT_EQ(v.view.numberOfMarkers(), 2);
    ASSERT_EQ(v.view.markers().size(), 2u);
    EXPECT_EQ(v.view.markers()[1].position, added.position);
    EXPECT_EQ(v.view.selectedMarkerIndex(), 1);
}

TEST(BMViewController, addModeWithASelectionMovesThatMarker) {
    CubeView v({markerAt({0.1f, 0.1f, 1}, {0, 0, 1}), markerAt({0.2f, 0.2f, 1}, {0, 0, 1})});
    v.view.setTaskMode(BMViewController::AddOrMove);
    v.view.selectMarkerAtIndex(0);
    // With marker 0 selected the click moves it to the hit point instead of adding; marker 1 stays
    // put.
    v.view.handleClick(hitAt({-0.5f, 0.3f, 1.0f}));
    EXPECT_TRUE(v.delegate.added.empty());
    ASSERT_EQ(v.delegate.replaced.size(), 1u);
    EXPECT_EQ(v.delegate.replaced[0].index, 0);
    ASSERT_TRUE(v.delegate.replaced[0].marker);
    EXPECT_EQ(v.delegate.replaced[0].marker->position, glm::vec3(-0.5f, 0.3f, 1.0f));
    EXPECT_EQ(v.view.markers().size(), 2u);
    EXPECT_EQ(v.view.markers()[0].position, glm::vec3(-0.5f, 0.3f, 1.0f));
    EXPECT_EQ(v.view.markers()[1].position, glm::vec3(0.2f, 0.2f, 1.0f));

    // A miss with a selection tells the delegate and keeps the marker where it was.
    v.view.handleClick(BMRayHit{});
    // The miss is reported as a replacement of index 0 with no marker.
    ASSERT_EQ(v.delegate.replaced.size(), 2u);
    EXPECT_EQ(v.delegate.replaced[1].index, 0);
    EXPECT_FALSE(v.delegate.replaced[1].marker);
    EXPECT_EQ(v.view.markers()[0].position, glm::vec3(-0.5f, 0.3f, 1.0f));
}

TEST(BMViewController, aMissWithNothingSelectedDoesNothing) {
    // For the task modes 0 and 2, a miss with nothing selected neither calls the delegate nor
    // changes the markers.
    for (const int mode : {0, 2}) {
        CubeView v({markerAt({0.1f, 0.1f, 1}, {0, 0, 1})});
        v.view.setTaskMode(mode);
        v.view.handleClick(BMRayHit{});
        EXPECT_EQ(v.delegate.callCount(), 0u) << mode;
        EXPECT_EQ(v.view.markers().size(), 1u);
    }
}

// Relocate reports a hit as a replacement of index -1 carrying a marker, even with no markers at
// all, and never as an addition.
TEST(BMViewController, relocateModeReportsAPlacementAsAReplacementOfNone) {
    CubeView v(std::vector<BMMarker>{});
    v.view.setTaskMode(BMViewController::Relocate);
    v.view.handleClick(hitAt({0.3f, 0.3f, 1.0f}));
    EXPECT_TRUE(v.delegate.added.empty());
    ASSERT_EQ(v.delegate.replaced.size(), 1u);
    EXPECT_EQ(v.delegate.replaced[0].index, -1);
    EXPECT_TRUE(v.delegate.replaced[0].marker.has_value());
}

TEST(BMViewController, selectOrAddFallsThroughToAddForGood) {
    CubeView v({markerAt({0.1f, 0.1f, 1}, {0, 0, 1})});
    v.view.setTaskMode(BMViewController::SelectOrAdd);
    // The click lies 0.01 from marker 0, inside the pick distance, so it selects and the mode
    // stays.
    v.view.handleClick(hitAt({0.1f, 0.11f, 1.0f}));
    EXPECT_EQ(v.delegate.selected, std::vector<int>{0});
    EXPECT_EQ(v.view.taskMode(), BMViewController::SelectOrAdd);

    // Away from every marker: the mode turns to add and the same click moves the selection.
    v.view.handleClick(hitAt({-0.6f, 0.0f, 1.0f}));
    // Marker 0 is selected now, so the add that SelectOrAdd falls through to moves it instead of
    // creating one.
    EXPECT_EQ(v.view.taskMode(), BMViewController::AddOrMove);
    ASSERT_EQ(v.delegate.replaced.size(), 1u);
    EXPECT_EQ(v.delegate.replaced[0].index, 0);

    // From then on a click beside a marker no longer selects it.
    v.view.handleClick(hitAt({-0.6f, 0.01f, 1.0f}));
    // Marker 0 now sits 0.01 from this click, yet no select is reported: the click moves it again.
    EXPECT_EQ(v.delegate.selected.size(), 1u);
    EXPECT_EQ(v.delegate.replaced.size(), 2u);
    EXPECT_EQ(v.view.taskMode(), BMViewController::AddOrMove);
}

// Without a selection the same fall-through adds a new marker on the first miss.
TEST(BMViewController, selectOrAddWithoutSelectionAddsOnTheFirstMiss) {
    CubeView v({markerAt({0.1f, 0.1f, 1}, {0, 0, 1})});
    v.view.setTaskMode(BMViewController::SelectOrAdd);
    v.view.handleClick(hitAt({-0.6f, 0.0f, 1.0f}));
    EXPECT_EQ(v.delegate.added.size(), 1u);
    EXPECT_TRUE(v.delegate.selected.empty());
}

// setTaskMode accepts a number outside the known modes; clicks in that mode reach no delegate
// call.
TEST(BMViewController, unknownTaskModesIgnoreClicks) {
    CubeView v({markerAt({0.1f, 0.1f, 1}, {0, 0, 1})});
    v.view.setTaskMode(7);
    v.view.handleClick(hitAt({0.1f, 0.1f, 1.0f}));
    EXPECT_EQ(v.delegate.callCount(), 0u);
}

TEST(BMViewController, addModeUnselectsAndOtherModesKeepTheSelection) {
    CubeView v({markerAt({0.1f, 0.1f, 1}, {0, 0, 1}, 1)});
    v.view.setTaskMode(BMViewController::Relocate);
    EXPECT_EQ(v.view.selectedMarkerIndex(), 0);
    // Entering AddOrMove clears the selection, while Relocate just before kept it.
    v.view.setTaskMode(BMViewController::AddOrMove);
    EXPECT_EQ(v.view.selectedMarkerIndex(), -1);
    v.view.selectMarkerAtIndex(0);
    v.view.setTaskMode(BMViewController::AddOrMove); // unchanged mode: nothing happens
    EXPECT_EQ(v.view.selectedMarkerIndex(), 0);
}

// Several markers may arrive with state 1; the last of them, index 2, counts as the selection.
TEST(BMViewController, selectionIsTheLastSelectedMarker) {
    CubeView v({markerAt({0, 0, 1}, {0, 0, 1}, 1), markerAt({0, 0, 1}, {0, 0, 1}),
                markerAt({0, 0, 1}, {0, 0, 1}, 1)});
    EXPECT_EQ(v.view.selectedMarkerIndex(), 2);
    // Selecting one marker clears state on every other.
    v.view.selectMarkerAtIndex(1);
    EXPECT_EQ(v.view.markers()[0].state, 0);
    EXPECT_EQ(v.view.markers()[2].state, 0);
    EXPECT_EQ(v.view.selectedMarkerIndex(), 1);
    v.view.selectMarkerAtIndex(40); // out of range: nothing selected, no crash
    EXPECT_EQ(v.view.selectedMarkerIndex(), -1);
}

// Full models are 1 and 2 for types 0 and 1, lite models 3 and 4; an unknown type such as 2 is
// treated like type 0.
TEST(BMViewController, startReadsTheDelegateAndPicksTheModel) {
    struct Case {
        bool lite;
        int type;
        int model;
    };
    for (const Case c : {Case{false, 0, 1}, Case{false, 1, 2}, Case{true, 0, 3}, Case{true, 1, 4},
                         Case{false, 2, 1}}) {
        EXPECT_EQ(BMViewController::modelNumberFor(c.lite, c.type), c.model);
        RecordingDelegate delegate;
        delegate.lite = c.lite;
        delegate.modelType = c.type;
        int asked = 0;
        // The lambda records the number start asks the loader for.
        BMViewController view(delegate, [&asked](int n) {
            asked = n;
            return cube(n);
        });
        view.start(kWidth, kHeight);
        EXPECT_EQ(asked, c.model);
        // Start leaves the task mode at Select and the marker mode on in every case.
        EXPECT_EQ(view.taskMode(), BMViewController::Select);
        EXPECT_TRUE(view.markerMode());
    }
}

TEST(BMViewController, allFourBodiesLoadAndLiteHalvesTheWork) {
    // Indexed by model number; slot 0 stays unused.
    int vertices[5] = {};
    for (const int n : {1, 2, 3, 4}) {
        vertices[n] = body(n).numberOfVertices();
        EXPECT_GT(vertices[n], 30000) << n;
    }
    // Each lite model has exactly half the vertices of its full counterpart.
    EXPECT_EQ(vertices[3] * 2, vertices[1]);
    EXPECT_EQ(vertices[4] * 2, vertices[2]);
}

// A delegate that answers only what it must.
class MinimalDelegate : public BMViewMacDelegate {
public:
    // Only the overrides the interface requires; every option start reads beyond these comes from
    // the interface's defaults.
    int numberOfMarkers() override { return 0; }
    BMMarker markerForIndex(int) override { return {}; }
    void didSelectMarkerAtIndex(int) override {}
    void didAddNewMarker(const BMMarker&) override {}
    void didReplaceMarkerAtIndex(int, const std::optional<BMMarker>&) override {}
};

TEST(BMViewController, aDelegateWithoutOptionsGetsTheDefaults) {
    MinimalDelegate delegate;
    int asked = 0;
    BMViewController view(delegate, [&asked](int n) {
        asked = n;
        return cube(n);
    });
    view.start(kWidth, kHeight);
    // The defaults give model 1, pan mode with an aligned camera, a translucent green selected
    // colour and a translucent dark blue unselected one.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(view.drawMode(), BMViewController::PanMode);
    EXPECT_TRUE(view.camera().alignCamera());
    EXPECT_EQ(view.markerColorSelected(), glm::vec4(0.0f, 0.8f, 0.0f, 0.1f));
    EXPECT_EQ(view.markerColorUnselected(), glm::vec4(0.0f, 0.0f, 0.4f, 0.1f));
}

TEST(BMViewController, drawModesOtherThanPanOrbit) {
    // Any draw mode other than 0, including -1, yields orbit mode with an unaligned camera and a
    // 40-degree view angle.
    for (const int mode : {1, 2, -1}) {
        RecordingDelegate delegate;
        delegate.drawMode = mode;
        BMViewController view(delegate, cube);
        view.start(kWidth, kHeight);
        EXPECT_EQ(view.drawMode(), BMViewController::OrbitMode) << mode;
        EXPECT_FALSE(view.camera().alignCamera());
        EXPECT_EQ(view.camera().viewAngle(), 40.0f);
    }
}

TEST(BMViewController, markerCountFromTheDelegateIsBounded) {
    class HugeDelegate : public MinimalDelegate {
    public:
        int numberOfMarkers() override { return count; }
        int count = 0;
    } delegate;
    // Start clamps the delegate's count into 0..kMaxMarkers and keeps exactly as many markers as
    // it reports.
    for (const int count : {-5, BMViewController::kMaxMarkers + 1}) {
        delegate.count = count;
        BMViewController view(delegate, cube);
        view.start(kWidth, kHeight);
        EXPECT_GE(view.numberOfMarkers(), 0);
        EXPECT_LE(view.numberOfMarkers(), BMViewController::kMaxMarkers);
        EXPECT_EQ(view.markers().size(), std::size_t(view.numberOfMarkers()));
    }
}

TEST(BMViewController, openingFlightGoesToTheSelectedMoleInBothDrawModes) {
    const glm::vec3 p(0.05f, 0.6f, 0.07f);
    const glm::vec3 n = glm::normalize(glm::vec3(0.3f, 0.1f, 0.9f));
    for (const int drawMode : {0, 1}) {
        RecordingDelegate delegate;
        delegate.drawMode = drawMode;
        delegate.markers = {markerAt({0, 0.2f, 0.1f}, {0, 0, 1}), markerAt(p, n, 1)};
        BMViewController view(delegate, body);
        view.start(kWidth, kHeight);
        // The flight aims at the marker's x and y with z set to 0, not at the marker itself.
        const glm::vec3 target(p.x, p.y, 0.0f);
        const glm::vec3 d = view.targetToCameraForMarkerWithIndex(1);
        ASSERT_TRUE(view.cameraTrajectory() && view.targetTrajectory());
        // Along the marker's view direction d the camera closes from 0.6 to 0.3 units over one
        // second, with the target fixed, in both draw modes.
        expectNear(view.cameraTrajectory()->startPosition(), target + 0.6f * d);
        expectNear(view.cameraTrajectory()->endPosition(), target + 0.3f * d);
        expectNear(view.targetTrajectory()->startPosition(), target);
        expectNear(view.targetTrajectory()->endPosition(), target);
        EXPECT_FLOAT_EQ(view.cameraTrajectory()->endTime(), 1.0f);
        // 31 frames cover the one-second flight.
        runFrames(view, 31);
        EXPECT_FALSE(view.isFlying());
        expectNear(view.camera().cameraPosition(), target + 0.3f * d);
    }
}

TEST(BMViewController, openingFlightWithoutSelectionDependsOnTheDrawMode) {
    const BMCameraPresets presets = BMCameraPresets::male();
    RecordingDelegate orbit;
    orbit.drawMode = 1;
    BMViewController orbitView(orbit, body);
    orbitView.start(kWidth, kHeight);
    // Orbit mode sweeps in from (-3, 1, 5) towards the front torso preset, its target starting at
    // (0, 0.5, 0).
    expectNear(orbitView.cameraTrajectory()->startPosition(), {-3.0f, 1.0f, 5.0f});
    expectNear(orbitView.cameraTrajectory()->endPosition(),
               presets.defaultFrontTorsoPositionCamera);
    expectNear(orbitView.targetTrajectory()->startPosition(), {0.0f, 0.5f, 0.0f});

    RecordingDelegate pan;
    pan.drawMode = 0;
    BMViewController panView(pan, body);
    panView.start(kWidth, kHeight);
    // Pan mode starts one unit further along +z than the torso preset and keeps the target on the
    // preset throughout.
    expectNear(panView.cameraTrajectory()->startPosition(),
               presets.defaultFrontTorsoPositionCamera + glm::vec3(0, 0, 1));
    expectNear(panView.targetTrajectory()->startPosition(),
               presets.defaultFrontTorsoPositionTarget);
    expectNear(panView.targetTrajectory()->endPosition(), presets.defaultFrontTorsoPositionTarget);
}

TEST(BMViewController, aClickDuringAFlightStopsItWhereItIs) {
    RecordingDelegate delegate;
    BMViewController view(delegate, body);
    view.start(kWidth, kHeight);
    runFrames(view, 10);
    ASSERT_TRUE(view.isFlying());
    const glm::vec3 midway = view.camera().cameraPosition();
    // A press stops the flight at the frame it had reached; later updates leave the camera there.
    view.mouseDown({1.0f, 1.0f});
    EXPECT_FALSE(view.isFlying());
    runFrames(view, 40);
    EXPECT_EQ(view.camera().cameraPosition(), midway);

    // The right button stops a region flight in the same way.
    view.buttonHead();
    runFrames(view, 5);
    view.rightMouseDown({1.0f, 1.0f});
    EXPECT_FALSE(view.isFlying());
}

TEST(BMViewController, regionFlightsEndAtThePresets) {
    struct Case {
        // The region button to press, then the camera and target where its flight must end.
        void (BMViewController::*button)();
        glm::vec3 camera, target;
    };
    const BMCameraPresets m = BMCameraPresets::male();
    for (const Case c :
         {Case{&BMViewController::buttonAddMoleZoom, m.defaultAddMolePositionCamera,
               m.defaultAddMolePositionTarget},
          Case{&BMViewController::buttonTorso, m.defaultFrontTorsoPositionCamera,
               m.defaultFrontTorsoPositionTarget},
          Case{&BMViewController::buttonChest, m.defaultFrontChestPositionCamera,
               m.defaultFrontChestPositionTarget},
          Case{&BMViewController::buttonTrunk, m.defaultFrontTrunkPositionCamera,
               m.defaultFrontTrunkPositionTarget},
          Case{&BMViewController::buttonHead, m.defaultFrontHeadPositionCamera,
               m.defaultFrontHeadPositionTarget},
          Case{&BMViewController::buttonPalm, {0, 0.55f, 1.2f}, {0, 0.55f, 0}},
          Case{&BMViewController::buttonArm, {0, 0.55f, 1.1f}, {0, 0.7f, 0}},
          Case{&BMViewController::buttonFoot, {0, 0.08f, 0.5f}, {0, 0.058f, 0.0134f}},
          Case{&BMViewController::buttonLeg, {0, 0.25f, 0.5f}, {0, 0.3f, 0}}}) {
        RecordingDelegate delegate;
        BMViewController view(delegate, body);
        view.start(kWidth, kHeight);
        // Twelve frames into the opening flight, so each region flight starts from mid-flight.
        runFrames(view, 12);
        const glm::vec3 from = view.camera().cameraPosition();
        (view.*c.button)();
        ASSERT_TRUE(view.cameraTrajectory());
        expectNear(view.cameraTrajectory()->startPosition(), from);
        // Every region flight starts where the camera is and lasts 1.5 seconds.
        EXPECT_FLOAT_EQ(view.cameraTrajectory()->endTime() - view.cameraTrajectory()->startTime(),
                        1.5f);
        runFrames(view, 46);
        EXPECT_FALSE(view.isFlying());
        expectNear(view.camera().cameraPosition(), c.camera);
        expectNear(view.camera().targetPosition(), c.target);
    }
}

TEST(BMViewController, markerFlightNeedsASelection) {
    RecordingDelegate delegate;
    delegate.markers = {markerAt({0.05f, 0.6f, 0.07f}, {0, 0, -1})};
    BMViewController view(delegate, body);
    view.start(kWidth, kHeight);
    runFrames(view, 31);
    // Without a selection buttonMarker starts no flight.
    view.buttonMarker();
    EXPECT_FALSE(view.isFlying());
    view.selectMarkerAtIndex(0);
    view.buttonMarker();
    ASSERT_TRUE(view.cameraTrajectory());
    // Seen from the back for a marker on the back.
    expectNear(view.cameraTrajectory()->endPosition(), {0.05f, 0.6f, -0.3f});
    // As in the opening flight, the target keeps the marker's x and y with z 0.
    expectNear(view.targetTrajectory()->endPosition(), {0.05f, 0.6f, 0.0f});
}

TEST(BMViewController, viewDirectionLiesBetweenNormalAndStraightView) {
    CubeView v({markerAt({0, 0, 1}, {0, 0, 1}), markerAt({0, 0, 1}, {1, 0, 0}),
                markerAt({0, 0, 1}, {0, 0, -1}), markerAt({0, 0, 1}, {0, -0.6f, -0.8f})});
    // The direction is normalize(0.5 × normal + straight view), the straight view being ±z by the
    // sign of the normal's z; a normal with z = 0 takes +z.
    expectNear(v.view.targetToCameraForMarkerWithIndex(0), {0, 0, 1});
    expectNear(v.view.targetToCameraForMarkerWithIndex(1), glm::normalize(glm::vec3(0.5f, 0, 1)));
    expectNear(v.view.targetToCameraForMarkerWithIndex(2), {0, 0, -1});
    // For the normal (0, -0.6, -0.8): 0.5 × normal = (0, -0.3, -0.4), plus (0, 0, -1) gives (0,
    // -0.3, -1.4).
    expectNear(v.view.targetToCameraForMarkerWithIndex(3),
               glm::normalize(glm::vec3(0, -0.3f, -1.4f)));
    // An index outside the markers gives the zero vector.
    EXPECT_EQ(v.view.targetToCameraForMarkerWithIndex(4), glm::vec3(0.0f));
    EXPECT_EQ(v.view.targetToCameraForMarkerWithIndex(-1), glm::vec3(0.0f));
}

// A view over the male body whose opening flight has ended.
struct SettledBody {
    // Declared before the view so it exists when the view's initializer takes it by reference.
    RecordingDelegate delegate;
    BMViewController view{delegate, body};
    // Orbit mode unless asked otherwise; 31 frames let the opening flight end.
    explicit SettledBody(int drawMode = 1) {
        delegate.drawMode = drawMode;
        view.start(kWidth, kHeight);
        runFrames(view, 31);
    }
};

TEST(BMViewController, aDragThatLosesTheBodySpringsBack) {
    SettledBody s;
    const glm::vec3 camera0 = s.view.camera().cameraPosition();
    const glm::vec3 target0 = s.view.camera().targetPosition();
    s.view.rightMouseDown({400, 300});
    // Five viewport widths to the right carry the target more than a unit away.
    s.view.rightMouseDragged({400 + 5 * kWidth, 300});
    ASSERT_GT(glm::distance(s.view.camera().targetPosition(), target0), 1.0f);
    s.view.rightMouseUp();
    ASSERT_TRUE(s.view.cameraTrajectory());
    // Releasing after losing the body starts a half-second flight back to where the gesture began.
    EXPECT_FLOAT_EQ(s.view.cameraTrajectory()->endTime() - s.view.cameraTrajectory()->startTime(),
                    0.5f);
    runFrames(s.view, 16);
    EXPECT_FALSE(s.view.isFlying());
    expectNear(s.view.camera().cameraPosition(), camera0);
    expectNear(s.view.camera().targetPosition(), target0);
}

TEST(BMViewController, aDragThatKeepsEnoughBodyStays) {
    SettledBody s;
    const glm::vec3 target0 = s.view.camera().targetPosition();
    s.view.rightMouseDown({400, 300});
    // A quarter-width drag keeps enough of the body in view: no flight back, and the target stays
    // where the drag left it.
    s.view.rightMouseDragged({400 + kWidth / 4, 300});
    const glm::vec3 moved = s.view.camera().targetPosition();
    EXPECT_GT(glm::distance(moved, target0), 0.05f);
    s.view.rightMouseUp();
    EXPECT_FALSE(s.view.isFlying());
    runFrames(s.view, 20);
    EXPECT_EQ(s.view.camera().targetPosition(), moved);
    // The gesture's end is the next gesture's start.
    EXPECT_EQ(s.view.camera().targetPosition0(), moved);
}

TEST(BMViewController, leftDragOrbitsOneDegreePerPixelInOrbitMode) {
    SettledBody s(1);
    const glm::vec3 target = s.view.camera().targetPosition();
    const float distance = s.view.camera().getDistanceToTarget();
    const float phi0 = BMCamera::getPhiForCamera(s.view.camera().cameraPosition(), target);
    s.view.mouseDown({10, 10});
    // Ninety pixels to the right turn phi by 90 degrees, one degree per pixel.
    s.view.mouseDragged({100, 10});
    const float phi = BMCamera::getPhiForCamera(s.view.camera().cameraPosition(), target);
    // Dragging right swings the camera to the viewer's left: the body turns with the pointer.
    EXPECT_NEAR(std::remainder(phi - phi0, glm::two_pi<float>()), glm::radians(90.0f), 1e-3f);
    EXPECT_LT(s.view.camera().cameraPosition().x, target.x);
    EXPECT_EQ(s.view.camera().targetPosition(), target);
    // Orbiting leaves the target and the distance to it unchanged.
    EXPECT_NEAR(s.view.camera().getDistanceToTarget(), distance, 1e-4f);
}

TEST(BMViewController, leftDragPansInPanMode) {
    SettledBody s(0);
    const glm::vec3 target0 = s.view.camera().targetPosition();
    s.view.mouseDown({10, 10});
    // Half the viewport height of vertical drag moves the target by half the visible height.
    s.view.mouseDragged({10, 10 + kHeight / 2});
    // Dragging up moves the view's contents up: the target goes down by half the visible height.
    const float visibleHeight = 2.0f * s.view.camera().getDistanceToTarget() *
                                std::tan(glm::radians(40.0f) / 2.0f) / s.view.camera().aspect();
    EXPECT_NEAR(s.view.camera().targetPosition().y, target0.y - visibleHeight / 2.0f, 1e-4f);
}

TEST(BMViewController, scrollZoomCompoundsUntilTheCameraLimit) {
    SettledBody s;
    float distance = s.view.camera().getDistanceToTarget();
    float factor = 1.0f;
    // Each notch divides the scale by kScrollStep; the expected distance is the previous step's
    // distance divided by the whole scale so far, never under 0.1.
    for (int step = 0; step < 6; ++step) {
        s.view.scrollWheel(120.0f);
        factor /= BMViewController::kScrollStep;
        EXPECT_FLOAT_EQ(s.view.scale(), factor);
        const float expected = std::max(distance / factor, 0.1f);
        EXPECT_NEAR(s.view.camera().getDistanceToTarget(), expected, 1e-5f) << step;
        distance = s.view.camera().getDistanceToTarget();
    }
    // Sixty more notches pin the distance on the 0.1 floor.
    for (int step = 0; step < 60; ++step)
        s.view.scrollWheel(120.0f);
    EXPECT_NEAR(s.view.camera().getDistanceToTarget(), 0.1f, 1e-6f);

    // The gesture ends with a zero delta; the next one starts from scale 1.
    s.view.scrollWheel(0.0f);
    EXPECT_EQ(s.view.scale(), 1.0f);
    EXPECT_NEAR(s.view.camera().getDistanceToTarget(), 0.1f, 1e-6f);
    // One notch the other way from a fresh scale of 1 moves out from the floor to 0.1 / 0.95.
    s.view.scrollWheel(-120.0f);
    EXPECT_NEAR(s.view.camera().getDistanceToTarget(), 0.1f / 0.95f, 1e-5f);
}

TEST(BMViewController, aPointerCastHitsTheBodyPointProjectedThere) {
    SettledBody s;
    for (const glm::vec3 surface : {glm::vec3(0.0f, 0.6f, 0.0f), glm::vec3(0.08f, 0.3f, 0.0f)}) {
        // The visible surface point in front of (x, y).
        const BMRayHit front =
            s.view.model().getIntersectionWithRay(surface + glm::vec3(0, 0, 5), surface);
        ASSERT_TRUE(front.success);
        // Seen straight from the front in the pan mode camera the cast finds it again.
        SettledBody aligned(0);
        const glm::vec2 pointer = aligned.view.projectToPointer(front.point);
        const BMRayHit hit = aligned.view.castPointer(pointer);
        ASSERT_TRUE(hit.success);
        // The cast lands within 0.01 of the surface point that was projected.
        EXPECT_LT(glm::distance(hit.point, front.point), 0.01f);
    }
}

TEST(BMViewController, lightsTurnAboutTheVerticalAxis) {
    CubeView v(std::vector<BMMarker>{});
    // One call turns the light by 0.5 radians about the vertical axis.
    v.view.rotateLights();
    const BMBodyLight& light = v.view.light();
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    // The expected values trace a start at (0.3, 0.3, 1): x = 0.3 cos 0.5 + sin 0.5 ≈ 0.743, z =
    // cos 0.5 - 0.3 sin 0.5 ≈ 0.734, y unchanged.
    EXPECT_NEAR(light.position.x, 0.3f * c + 1.0f * s, 1e-6f);
    EXPECT_NEAR(light.position.y, 0.3f, 1e-6f);
    EXPECT_NEAR(light.position.z, 1.0f * c - 0.3f * s, 1e-6f);
    EXPECT_EQ(light.position.w, 1.0f);
    // The spot points from the light back to the origin.
    expectNear(light.spotDirection, -glm::vec3(light.position));
}

TEST(BMViewController, markersPulseAndGrowWithDistance) {
    const BMMarker marker = markerAt({0, 0, 0}, {0, 0, 1});
    float low = 10.0f, high = 0.0f;
    // With the body's marker size the pulse swings between 2/3 and 4/3.
    SettledBody s;
    // Two units from the marker at the origin.
    s.view.camera().setCameraPosition({0, 0, 2});
    // Sixty frames are sampled to catch both ends of the pulse.
    for (int frame = 0; frame < 60; ++frame) {
        s.view.update();
        low = std::min(low, s.view.markerScale(marker));
        high = std::max(high, s.view.markerScale(marker));
    }
    // Base scale at distance 2: 0.03 × (2 × 24 / 255 + 0.1) ≈ 0.00865.
    const float atTwo = 0.03f * (2.0f * 24.0f / 255.0f + 0.1f);
    // Two percent of the base scale is allowed at each end of the pulse.
    EXPECT_NEAR(low, atTwo * 2.0f / 3.0f, atTwo * 0.02f);
    EXPECT_NEAR(high, atTwo * 4.0f / 3.0f, atTwo * 0.02f);
}

TEST(BMViewController, markersWithOnlyAMapPositionArePlacedOnTheBody) {
    RecordingDelegate delegate;
    BMMarker frontArm; // the patient's left upper arm on the front map
    frontArm.position2D = {388.0f, 302.0f, 1.0f};
    BMMarker backLeg; // the patient's right calf on the back map
    backLeg.position2D = {378.0f, 938.0f, -1.0f};
    const BMMarker placed3D = markerAt({0.1f, 0.5f, 0.2f}, {0, 0, 1});
    delegate.markers = {frontArm, backLeg, placed3D};
    BMViewController view(delegate, body);
    // Start places markers that have only a map point on the body.
    view.start(kWidth, kHeight);

    // Read through the model's marker array, which holds the placed copies.
    const std::vector<BMMarker>& markers = view.model().markerArray();
    ASSERT_EQ(markers.size(), 3u);
    // The sign of the map point's z picks the side of the body: +1 the front, -1 the back.
    EXPECT_GT(markers[0].normal.z, 0.0f) << "on the front of the body";
    EXPECT_LT(markers[1].normal.z, 0.0f) << "on the back of the body";
    EXPECT_GT(markers[0].position.y, markers[1].position.y) << "the arm above the calf";
    for (int i : {0, 1}) {
        // Converting back to the map lands within 3 map units of the given point.
        const BMMarker back = view.model().convert3Dto2DForMarker(markers[std::size_t(i)]);
        EXPECT_NEAR(back.position2D.x, delegate.markers[std::size_t(i)].position2D.x, 3.0f) << i;
        EXPECT_NEAR(back.position2D.y, delegate.markers[std::size_t(i)].position2D.y, 3.0f) << i;
    }
    // A marker that already has a 3D position keeps it.
    expectNear(markers[2].position, placed3D.position);
}

} // namespace
} // namespace cutivo
