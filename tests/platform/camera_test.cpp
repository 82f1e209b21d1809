/*
 * Checks the camera's mapping between world and screen in both directions, the choice of the main
 * camera and the first directional light, and the markers that point to targets out of view. A
 * 1000 x 500 screen and a 90 degree field of view keep the arithmetic simple: at any depth the
 * visible half-height equals the depth and the half-width is twice that. The indicator tests build
 * on the same camera fixture and read each marker after a frame has updated it.
 */
#include <gtest/gtest.h>

#include "platform/render/camera.hpp"
#include "platform/render/light.hpp"
#include "platform/ui/indicator.hpp"
#include "support/recorder.hpp"

using namespace dw;
using testing_support::WorldFixture;

namespace {

// Compares axis by axis and names the one that failed, which a single distance check would not
// show.
void expectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps) << "x";
    EXPECT_NEAR(a.y, b.y, eps) << "y";
    EXPECT_NEAR(a.z, b.z, eps) << "z";
}

// A 1000 x 500 screen and a main camera at `position` turned by Euler angles `euler`, 90 degrees of view.
struct CameraFixture : WorldFixture {
    Camera* cam;
    explicit CameraFixture(Vec3 position = {}, Vec3 euler = {}) {
        // The size is fixed here because the aspect ratio and every expected pixel below depend on
        // it.
        world->device().setResolution(1000, 500, false);
        Object& o = world->createObject("cam");
        o.setTag("MainCamera");
        o.transform().setPosition(position);
        o.transform().setEulerAngles(euler);
        cam = &o.addComponent<Camera>();
        cam->fieldOfView = 90;
    }
};

}  // namespace

TEST(Camera, ProjectsOntoPixelsWithDepthAlongItsForwardAxis) {
    CameraFixture f;
    // Vertical half-angle 45 degrees: at depth 10 the screen spans y -10..10 and x -20..20 (aspect 2).
    expectNear(f.cam->worldToScreenPoint({0, 0, 10}), {500, 250, 10});
    expectNear(f.cam->worldToScreenPoint({20, 10, 10}), {1000, 500, 10});
    // Half of the visible extent to the left and down, so a quarter of each screen side from the
    // lower left corner. Pixel y grows upward.
    expectNear(f.cam->worldToScreenPoint({-10, -5, 10}), {250, 125, 10});
    expectNear(f.cam->worldToViewportPoint({-10, -5, 10}), {0.25f, 0.25f, 10});
    // Points behind the camera still get a result; callers have to look at the sign of z before
    // using x and y.
    EXPECT_LT(f.cam->worldToScreenPoint({0, 0, -3}).z, 0);  // behind
}

TEST(Camera, FollowsItsTransformAndViewport) {
    CameraFixture f({0, 10, 0}, {90, 0, 0});  // looking straight down from 10 up
    expectNear(f.cam->worldToScreenPoint({0, 0, 0}), {500, 250, 10});
    // 5 units at depth 10 are half of the upper half of the screen: 250 + 125 = 375.
    expectNear(f.cam->worldToScreenPoint({0, 0, 5}), {500, 375, 10});  // +z is up on screen
    f.cam->viewport = {0.5f, 0, 0.5f, 1};                              // right half: 500 x 500
    EXPECT_EQ(f.cam->pixelRect(), (Rect{500, 0, 500, 500}));
    // The viewport is given in fractions of the screen. Its centre is 500 + 250 = 750, so pixels
    // are still counted from the left edge of the screen, not of the viewport.
    expectNear(f.cam->worldToScreenPoint({0, 0, 0}), {750, 250, 10});
}

namespace {
struct RoundTrip {
    const char* name;
    Vec3 camPos, camEuler, point;
};
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }
class ScreenRoundTrip : public ::testing::TestWithParam<RoundTrip> {};
}  // namespace

TEST_P(ScreenRoundTrip, TheRayThroughAPointsScreenPositionPassesThroughThePoint) {
    const RoundTrip& c = GetParam();
    CameraFixture f(c.camPos, c.camEuler);
    Vec3 s = f.cam->worldToScreenPoint(c.point);
    // A point behind the camera has no ray towards it, so the rest of the test would mean nothing
    // for such a case.
    ASSERT_GT(s.z, 0);
    Ray ray = f.cam->screenPointToRay({s.x, s.y});
    EXPECT_NEAR(ray.direction.length(), 1.0f, 1e-5f);
    // The origin lies on the near plane, in front of the camera.
    EXPECT_NEAR(dot(ray.origin - f.cam->position(), f.cam->transform().forward()), f.cam->nearClipPlane, 1e-4f);
    // The direction has length 1, so this dot product is the distance from the ray's origin to the
    // spot nearest the point.
    float along = dot(c.point - ray.origin, ray.direction);
    EXPECT_GT(along, 0);
    expectNear(ray.point(along), c.point, 2e-3f);
    // Uses the depth in s.z to undo the projection directly, without going through the ray.
    expectNear(f.cam->screenToWorldPoint(s), c.point, 2e-3f);
}

// The corner case lands at pixel (975, 25), close to the edge of the screen. The far one lies
// about 431 units deep, where small angular errors grow into visible distances.
INSTANTIATE_TEST_SUITE_P(Camera, ScreenRoundTrip,
                         ::testing::Values(RoundTrip{"Centre", {}, {}, {0, 0, 10}},
                                           RoundTrip{"Corner", {}, {}, {19, -9, 10}},
                                           RoundTrip{"GameRig", {0, 12, -8}, {55, 0, 0}, {3, 0, 2}},
                                           RoundTrip{"TurnedAndRolled", {5, 1, 5}, {10, 200, 30}, {2, 0, -3}},
                                           RoundTrip{"Far", {}, {0, 45, 0}, {300, 20, 310}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Camera, MatricesForTheHostAgreeWithTheProjection) {
    CameraFixture f({1, 2, 3}, {20, 30, 0});
    Vec3 p{4, -1, 12};
    // World to camera space first, then projection. The result runs from -1 to 1 across the
    // screen, which the lines below turn into pixels: 0 becomes 500 in x and 250 in y.
    Vec3 ndc = f.cam->projectionMatrix().transformPoint(f.cam->worldToCameraMatrix().transformPoint(p));
    Vec3 s = f.cam->worldToScreenPoint(p);
    EXPECT_NEAR((ndc.x + 1) * 0.5f * 1000, s.x, 0.05f);
    EXPECT_NEAR((ndc.y + 1) * 0.5f * 500, s.y, 0.05f);
}

TEST(Cameras, MainIsTheFirstTaggedActiveCameraElseTheFirstActiveOne) {
    WorldFixture f;
    auto& cams = f.world->service<Cameras>();
    EXPECT_EQ(cams.main(), nullptr);
    // Created before the tagged camera, so the tag has to win over the order of creation.
    auto& plain = f.world->createObject("plain").addComponent<Camera>();
    Object& taggedObject = f.world->createObject("tagged");
    taggedObject.setTag("MainCamera");
    auto& tagged = taggedObject.addComponent<Camera>();
    EXPECT_EQ(cams.main(), &tagged);
    taggedObject.setActive(false);
    EXPECT_EQ(cams.main(), &plain);
    plain.setEnabled(false);
    EXPECT_EQ(cams.main(), nullptr);
    taggedObject.setActive(true);
    // The plain camera is still disabled, so once the tagged one is removed there is no camera
    // left to choose.
    f.world->destroy(taggedObject);
    f.frames(1);
    EXPECT_EQ(cams.main(), nullptr);
    // The disabled camera stays in the list while the destroyed one has left it.
    EXPECT_EQ(cams.all().size(), 1u);
}

TEST(Light, FirstDirectionalSkipsOtherTypesAndHiddenLights) {
    WorldFixture f;
    EXPECT_EQ(Light::firstDirectional(*f.world), nullptr);
    f.world->createObject("lamp").addComponent<Light>();  // a point light
    Object& hidden = f.world->createObject("moon");
    // Of the right type and created before the sun, so it is passed over only because its object
    // is inactive.
    hidden.addComponent<Light>().type = LightType::directional;
    hidden.setActive(false);
    Object& sunObject = f.world->createObject("sun");
    sunObject.transform().setEulerAngles({90, 0, 0});
    auto& sun = sunObject.addComponent<Light>();
    sun.type = LightType::directional;
    EXPECT_EQ(Light::firstDirectional(*f.world), &sun);
    expectNear(sun.direction(), {0, -1, 0});  // shining straight down
}

// --- off-screen indicator ---

namespace {
struct IndicatorFixture : CameraFixture {
    OffScreenIndicator* indicator;
    IndicatorTarget* target;
    IndicatorFixture() {
        indicator = &world->createObject("canvas").addComponent<OffScreenIndicator>();
        target = &world->createObject("point").addComponent<IndicatorTarget>();
        frames(1);
    }
    // Moves the target, runs a frame so the indicator sees the new place, and returns the marker.
    // A missing marker is reported and replaced by an empty one, because gtest's fatal assertions
    // cannot be used in a function that returns a value.
    const OffScreenIndicator::Marker& at(Vec3 p) {
        target->transform().setPosition(p);
        frames(1);
        const OffScreenIndicator::Marker* m = indicator->markerFor(*target);
        EXPECT_NE(m, nullptr);
        static OffScreenIndicator::Marker none;
        return m ? *m : none;
    }
};
}  // namespace

TEST(OffScreenIndicator, MarksATargetOnScreenWhereItIs) {
    IndicatorFixture f;
    const auto& m = f.at({-10, -5, 10});
    EXPECT_TRUE(m.onScreen);
    EXPECT_NEAR(m.position.x, 250, 1e-2f);
    EXPECT_NEAR(m.position.y, 125, 1e-2f);
    // The straight distance, not the depth of 10: the square root of 100 + 25 + 100.
    EXPECT_NEAR(m.distance, 15, 1e-4f);
}

namespace {
struct EdgeCase {
    const char* name;
    Vec3 target;
    Vec2 position;
    // In degrees, counter-clockwise from the right: 0 points right, 90 up and -90 down.
    float angle;
};
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }
class IndicatorEdges : public ::testing::TestWithParam<EdgeCase> {};
}  // namespace

TEST_P(IndicatorEdges, MarkAnOffScreenTargetAtTheInnerEdgeTowardIt) {
    IndicatorFixture f;  // screen 1000 x 500, bound 0.9: markers within x 50..950, y 25..475
    const auto& m = f.at(GetParam().target);
    EXPECT_FALSE(m.onScreen);
    EXPECT_NEAR(m.position.x, GetParam().position.x, 0.05f);
    EXPECT_NEAR(m.position.y, GetParam().position.y, 0.05f);
    EXPECT_NEAR(m.angle, GetParam().angle, 1e-3f);
}

// UpRight shows the clipping: the direction (1500, 500) is scaled by 0.3 to reach 450 on the
// right, so y is 250 + 150 = 400. For BehindLeft, dividing by the negative depth would turn -5
// into a position on the right. StraightBehind has no sideways direction at all, and its marker
// goes to the bottom centre.
INSTANTIATE_TEST_SUITE_P(
    OffScreenIndicator, IndicatorEdges,
    ::testing::Values(EdgeCase{"Right", {100, 0, 10}, {950, 250}, 0}, EdgeCase{"Above", {0, 30, 10}, {500, 475}, 90},
                      // Direction (1500, 500) from the centre: the right edge comes first.
                      EdgeCase{"UpRight", {60, 20, 10}, {950, 400}, 18.43495f},
                      // Behind and to the left: the marker is on the left, not mirrored to the right.
                      EdgeCase{"BehindLeft", {-5, 0, -10}, {50, 250}, 180},
                      EdgeCase{"StraightBehind", {0, 0, -10}, {500, 25}, -90}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OffScreenIndicator, HiddenTargetsAndMissingCamerasGiveNoMarker) {
    IndicatorFixture f;
    // Makes sure a marker exists first, so the empty results below come from hiding and not from a
    // target that was never marked.
    f.at({100, 0, 10});
    f.target->object().setActive(false);
    f.frames(1);
    EXPECT_EQ(f.indicator->markerFor(*f.target), nullptr);
    EXPECT_TRUE(f.indicator->markers().empty());
    f.target->object().setActive(true);
    // The target is active again here, so the missing camera is the only reason left for having no
    // marker.
    f.cam->setEnabled(false);
    f.frames(1);
    EXPECT_TRUE(f.indicator->markers().empty());
}
