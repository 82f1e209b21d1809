#include "platform/navigation/navigation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/physics/physics.hpp"
#include "platform/system/log.hpp"
#include "support/recorder.hpp"

using namespace dw;
using testing_support::WorldFixture;

namespace {

float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

float pathLength(const std::vector<Vec3>& corners) {
    float len = 0;
    for (size_t i = 1; i < corners.size(); ++i) len += distance(corners[i - 1], corners[i]);
    return len;
}

// A 20 x 20 office floor at height 0 with walls and desks as solid boxes.
struct NavFixture : WorldFixture {
    World& w = *world;
    Navigation& nav = w.service<Navigation>();

    NavFixture() {
        Object& floor = w.createObject("floor");
        floor.addComponent<NavSurface>().size = {20, 20};
    }
    Object& box(const std::string& name, Vec3 center, Vec3 size) {
        Object& o = w.createObject(name);
        o.transform().setPosition(center);
        o.addComponent<BoxCollider>().size = size;
        return o;
    }
    NavAgent& agent(const std::string& name, Vec3 at, float radius = 0.5f) {
        Object& o = w.createObject(name);
        o.transform().setPosition(at);
        auto& a = o.addComponent<NavAgent>();
        a.radius = radius;
        return a;
    }
    // Runs until an obstacle's change has rebuilt every tile it reaches (they are spread over steps).
    void settle() {
        for (int i = 0; i < 100 && nav.tilesPending() > 0; ++i) frames(1);
        ASSERT_EQ(nav.tilesPending(), 0);
    }
    // Runs until the agent is within `near` of its destination or `seconds` pass; returns the seconds taken.
    float walk(NavAgent& a, float seconds, float near = 0.3f) {
        float t = 0;
        for (; t < seconds; t += 0.02f) {
            if (a.hasDestination() && flatDistance(a.transform().position(), a.destination()) < near) break;
            frames(1);
        }
        return t;
    }
};

}  // namespace

TEST(Navigation, AnAgentGoesRoundAWallToReachATargetBehindIt) {
    NavFixture f;
    f.box("wall", {0, 1, 0}, {8, 2, 0.4f});
    NavAgent& a = f.agent("helper", {0, 0, -4});
    a.speed = 4;
    f.frames(1);
    ASSERT_TRUE(f.nav.hasMesh());
    ASSERT_TRUE(a.setDestination({0, 0, 4}));
    float widest = 0;
    for (int i = 0; i < 750 && flatDistance(a.transform().position(), {0, 0, 4}) > 0.3f; ++i) {
        f.frames(1);
        Vec3 p = a.transform().position();
        widest = std::max(widest, std::fabs(p.x));
        ASSERT_FALSE(std::fabs(p.x) < 4 + 0.4f && std::fabs(p.z) < 0.2f + 0.4f) << "walked into the wall at step " << i;
    }
    EXPECT_LT(flatDistance(a.transform().position(), {0, 0, 4}), 0.3f) << "arrived";
    EXPECT_GT(widest, 4.0f) << "went round the end of the wall";
}

TEST(Navigation, ARemovedWallOpensTheShortPath) {
    auto run = [](bool removeWall) {
        NavFixture f;
        Object& wall = f.box("wall", {-1.5f, 1, 0}, {17, 2, 0.4f});  // from x = -10 to 7: the way round is at x > 7
        NavAgent& a = f.agent("helper", {0, 0, -3});
        a.speed = 4;
        f.frames(1);
        a.setDestination({0, 0, 3});
        std::vector<Vec3> corners;
        f.nav.findPath({0, 0, -3}, {0, 0, 3}, corners);
        EXPECT_GT(pathLength(corners), 14.0f) << "round the end of the wall";
        f.frames(25);  // half a second on the long way
        int builds = f.nav.buildCount();
        if (removeWall) wall.setActive(false);
        f.frames(1);
        f.settle();
        EXPECT_EQ(f.nav.buildCount(), builds + (removeWall ? 1 : 0));
        if (removeWall) {
            f.nav.findPath(a.transform().position(), {0, 0, 3}, corners);
            EXPECT_EQ(corners.size(), 2u) << "a straight line now";
        }
        return 0.52f + f.walk(a, 20);
    };
    float longWay = run(false), shortWay = run(true);
    EXPECT_GT(longWay, 3.5f);
    EXPECT_LT(shortWay, 2.8f) << "about six units at four per second, after half a second the other way";
}

TEST(Navigation, TwoAgentsCrossingHeadOnKeepApart) {
    for (float radius : {0.3f, 0.5f}) {
        SCOPED_TRACE(radius);
        NavFixture f;
        NavAgent& a = f.agent("a", {0, 0, -5}, radius);
        NavAgent& b = f.agent("b", {0, 0, 5}, radius);
        f.frames(1);
        a.setDestination({0, 0, 5});
        b.setDestination({0, 0, -5});
        float closest = 100;
        for (int i = 0; i < 500; ++i) {
            f.frames(1);
            closest = std::min(closest, flatDistance(a.transform().position(), b.transform().position()));
        }
        EXPECT_GE(closest, 0.9f * 2 * radius);
        EXPECT_LT(flatDistance(a.transform().position(), {0, 0, 5}), 0.5f);
        EXPECT_LT(flatDistance(b.transform().position(), {0, 0, -5}), 0.5f);
    }
}

TEST(Navigation, TheLessImportantAgentGivesWayMore) {
    NavFixture f;
    NavAgent& boss = f.agent("boss", {0, 0, -5});
    NavAgent& intern = f.agent("intern", {0.05f, 0, 5});
    boss.avoidancePriority = 5;
    intern.avoidancePriority = 95;
    f.frames(1);
    boss.setDestination({0, 0, 5});
    intern.setDestination({0.05f, 0, -5});
    float bossSide = 0, internSide = 0;
    for (int i = 0; i < 500; ++i) {
        f.frames(1);
        bossSide = std::max(bossSide, std::fabs(boss.transform().position().x));
        internSide = std::max(internSide, std::fabs(intern.transform().position().x - 0.05f));
    }
    EXPECT_LT(bossSide, internSide);
}

TEST(Navigation, ADestinationOffTheMeshLeadsToTheNearestReachablePoint) {
    struct Case {
        const char* name;
        Vec3 target;
        Vec3 expected;  // where the agent ends up
        float tolerance;
    };
    // The walkable area keeps the radius (0.5, rounded up to whole cells) and a little more off every obstacle and
    // the floor's edge: ends are checked to within the build's resolution.
    const Case cases[] = {
        {"beyond the floor's edge", {40, 0, 0}, {9.2f, 0, 0}, 0.35f},
        {"inside a desk, nearer its west side", {4.6f, 0, 0}, {3.3f, 0, 0}, 0.35f},
        {"inside a closed room, nearer its south wall", {-6, 0, 5}, {-6, 0, 3.1f}, 0.35f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavFixture f;
        f.box("desk", {5, 0.5f, 0}, {2, 1, 4});
        // A room with no door around (-6, 6): walls at x = -8 and -4, z = 4 and 8.
        f.box("room south", {-6, 1, 4}, {4.4f, 2, 0.4f});
        f.box("room north", {-6, 1, 8}, {4.4f, 2, 0.4f});
        f.box("room west", {-8, 1, 6}, {0.4f, 2, 4.4f});
        f.box("room east", {-4, 1, 6}, {0.4f, 2, 4.4f});
        NavAgent& a = f.agent("helper", {0, 0, 0});
        a.speed = 5;
        f.frames(1);
        ASSERT_TRUE(a.setDestination(c.target));
        f.frames(400);
        Vec3 p = a.transform().position();
        EXPECT_NEAR(p.x, c.expected.x, c.tolerance);
        EXPECT_NEAR(p.z, c.expected.z, c.tolerance);
    }
}

TEST(Navigation, TheMeshIsRebuiltOnlyWhenAnObstacleAppearsOrDisappears) {
    NavFixture f;
    f.box("wall", {0, 1, 3}, {6, 2, 0.4f});
    f.frames(1);
    EXPECT_EQ(f.nav.buildCount(), 1) << "built once at load, not once per obstacle";
    f.frames(50);
    EXPECT_EQ(f.nav.buildCount(), 1);

    // Things that do not cut the floor: a body, a volume, an agent's own collider.
    Object& player = f.w.createObject("player");
    player.addComponent<Rigidbody>();
    player.addComponent<CapsuleCollider>();
    Object& volume = f.box("volume", {3, 0.5f, 3}, {2, 1, 2});
    volume.getComponent<BoxCollider>()->isTrigger = true;
    f.agent("helper", {-3, 0, -3}).object().addComponent<CapsuleCollider>();
    f.frames(5);
    EXPECT_EQ(f.nav.buildCount(), 1);

    Object& desk = f.box("desk", {4, 0.5f, -4}, {2, 1, 1});
    f.frames(1);
    f.settle();
    EXPECT_EQ(f.nav.buildCount(), 2) << "a new desk";
    Vec3 p;
    EXPECT_FALSE(f.nav.samplePosition({4, 0, -4}, 0.1f, p)) << "its footprint is not walkable";
    f.frames(20);
    desk.setActive(false);
    f.frames(1);
    f.settle();
    EXPECT_EQ(f.nav.buildCount(), 3) << "the desk hidden";
    EXPECT_TRUE(f.nav.samplePosition({4, 0, -4}, 0.1f, p));
    f.w.destroy(*f.w.findObject("wall"));
    f.frames(2);
    f.settle();
    EXPECT_EQ(f.nav.buildCount(), 4) << "the wall destroyed";
}

// A wall appearing in one corner of a large floor rebuilds only the tiles round it, the result is what a whole
// build gives, paths go round it, and an agent already on its way carries on to its destination.
TEST(Navigation, AnObstacleInOneCornerRebuildsOnlyTheTilesItReaches) {
    WorldFixture f;
    World& w = *f.world;
    Navigation& nav = w.service<Navigation>();
    w.createObject("floor").addComponent<NavSurface>().size = {60, 60};
    Object& walker = w.createObject("helper");
    walker.transform().setPosition({-24, 0, -28});
    NavAgent& a = walker.addComponent<NavAgent>();
    f.frames(1);
    ASSERT_TRUE(nav.hasMesh());
    const int tiles = nav.tileCount();
    EXPECT_EQ(nav.tilesLastBuilt(), tiles);
    ASSERT_GE(tiles, 64) << "a floor this size is many tiles";
    ASSERT_TRUE(a.setDestination({-24, 0, -20}));
    f.frames(10);

    // Which points of the floor are walkable, on a grid over all of it.
    auto walkable = [&] {
        std::vector<bool> out;
        Vec3 p;
        for (float x = -29.9f; x < 30; x += 0.25f)
            for (float z = -29.9f; z < 30; z += 0.25f) out.push_back(nav.samplePosition({x, 0, z}, 0.05f, p));
        return out;
    };
    // Points where the mesh as it stands and a whole build of the same scene disagree.
    auto differencesFromWholeBuild = [&] {
        std::vector<bool> tiled = walkable();
        nav.rebuildNow();
        std::vector<bool> whole = walkable();
        int n = 0;
        for (size_t i = 0; i < tiled.size(); ++i) n += tiled[i] != whole[i];
        return n;
    };

    Object& wall = w.createObject("wall");
    // x from -29 to -19 (the way round is at x > -19), z within a tile whose edge the kept distance crosses.
    wall.transform().setPosition({-24, 1, -24.2f});
    wall.addComponent<BoxCollider>().size = {10, 2, 0.4f};
    int builds = nav.buildCount();
    f.frames(1);
    EXPECT_EQ(nav.buildCount(), builds + 1);
    // One tile a step: the others keep their old polygons meanwhile, and the agent its way.
    EXPECT_EQ(nav.tilesLastBuilt(), 1);
    EXPECT_GE(nav.tilesPending(), 1);
    EXPECT_TRUE(a.hasDestination());
    Vec3 onOld;
    EXPECT_TRUE(nav.samplePosition({-20, 0, -24.2f}, 0.05f, onOld))
        << "under the wall's far end is walkable until the tile there is built again";
    for (int i = 0; i < 10 && nav.tilesPending() > 0; ++i) f.frames(1);
    ASSERT_EQ(nav.tilesPending(), 0);
    EXPECT_EQ(nav.buildCount(), builds + 1) << "one change, however many steps it takes";
    EXPECT_GE(nav.tilesLastBuilt(), 2);
    EXPECT_LE(nav.tilesLastBuilt(), 6) << "of " << tiles;
    std::vector<Vec3> corners;
    ASSERT_TRUE(nav.findPath({-24, 0, -27}, {-24, 0, -21}, corners));
    EXPECT_GT(pathLength(corners), 10.0f) << "round the end of the wall";
    EXPECT_TRUE(a.hasDestination());
    EXPECT_LT(flatDistance(a.destination(), {-24, 0, -20}), 0.1f);
    EXPECT_EQ(differencesFromWholeBuild(), 0) << "tiles rebuilt alone agree with a whole build";

    // The agent walks round the wall to where it was going.
    float t = 0;
    for (; t < 15 && flatDistance(walker.transform().position(), {-24, 0, -20}) > 0.3f; t += 0.02f) f.frames(1);
    EXPECT_LT(t, 15.0f) << "stuck at " << walker.transform().position().x << ", " << walker.transform().position().z;

    // Gone again: the same few tiles, and the straight way back.
    w.destroy(wall);
    f.frames(2);
    for (int i = 0; i < 10 && nav.tilesPending() > 0; ++i) f.frames(1);
    EXPECT_EQ(nav.buildCount(), builds + 3);  // the whole build above counts too
    EXPECT_GE(nav.tilesLastBuilt(), 1);
    EXPECT_LE(nav.tilesLastBuilt(), 6);
    ASSERT_TRUE(nav.findPath({-24, 0, -27}, {-24, 0, -21}, corners));
    EXPECT_EQ(corners.size(), 2u);
    EXPECT_EQ(differencesFromWholeBuild(), 0);
}

TEST(Navigation, SpeedAndStoppingDistanceDecideWhereAnAgentStands) {
    NavFixture f;
    NavAgent& a = f.agent("helper", {0, 0, -5});
    a.stoppingDistance = 1;
    f.frames(1);
    a.setDestination({0, 0, 5});
    f.frames(400);
    EXPECT_NEAR(flatDistance(a.transform().position(), {0, 0, 5}), 1.0f, 0.3f);
    EXPECT_LT(a.velocity().length(), 0.05f);

    a.speed = 0;
    a.setDestination({0, 0, -5});
    f.frames(100);
    EXPECT_LT(a.velocity().length(), 0.01f);
    EXPECT_GT(a.transform().position().z, 3.0f) << "speed 0 stands still";
}

// A helper waiting at a station is held at speed 0 with its destination kept: it stands without a path, the others
// still walk round it, and it walks on once its speed is back.
TEST(Navigation, AnAgentHeldAtSpeedZeroIsWalkedRoundAndWalksOnWhenReleased) {
    NavFixture f;
    NavAgent& waiting = f.agent("waiting", {0, 0, 0}, 0.4f);
    NavAgent& passer = f.agent("passer", {0, 0, -6}, 0.4f);
    f.frames(1);
    waiting.speed = 0;
    ASSERT_TRUE(waiting.setDestination({-5, 0, -5}));
    passer.setDestination({0, 0, 6});
    float closest = 100, drift = 0;
    for (int i = 0; i < 400; ++i) {
        f.frames(1);
        closest = std::min(closest, flatDistance(waiting.transform().position(), passer.transform().position()));
        drift = std::max(drift, flatDistance(waiting.transform().position(), {0, 0, 0}));
    }
    EXPECT_LT(flatDistance(passer.transform().position(), {0, 0, 6}), 0.3f) << "the passer got by";
    EXPECT_GE(closest, 0.9f * 2 * 0.4f);
    EXPECT_LT(drift, 0.5f) << "at most nudged aside";
    EXPECT_TRUE(waiting.hasDestination());
    waiting.speed = 3.5f;
    EXPECT_LT(f.walk(waiting, 10), 4.0f);
    EXPECT_LT(flatDistance(waiting.transform().position(), {-5, 0, -5}), 0.3f);
}

// Nearest points are first looked for round the point itself, then over the whole mesh: either way the answer is
// the one a search of the whole mesh gives, near a desk, above or below the floor, and off its edge.
TEST(Navigation, TheNearestPointIsTheSameHoweverFarTheSearchReaches) {
    NavFixture f;
    f.box("desk", {5, 0.5f, 0}, {2, 1, 4});
    NavAgent& a = f.agent("helper", {0, 0, 0});
    f.frames(1);
    const Vec3 points[] = {{1, 0, 1},     {4.6f, 0, 0},  {4.6f, 1.5f, 1}, {0, 1.8f, 0},    {0, -1.5f, 3},
                           {10.5f, 0, 0}, {11.5f, 0, 2}, {-9, 3, -9},     {5, 0.2f, 2.1f}, {30, 0, 30}};
    for (Vec3 p : points) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y << ", " << p.z);
        Vec3 whole;
        ASSERT_TRUE(f.nav.samplePosition(p, 1000, whole));
        std::vector<Vec3> corners;
        ASSERT_TRUE(f.nav.findPath(p, p, corners));
        EXPECT_LT(distance(corners.front(), whole), 1e-3f);
        ASSERT_TRUE(a.setDestination(p));
        EXPECT_LT(distance(a.destination(), whole), 1e-3f);
    }
}

TEST(Navigation, AnAgentTurnsItsObjectOnlyWhenAskedTo) {
    for (bool turn : {true, false}) {
        SCOPED_TRACE(turn);
        NavFixture f;
        NavAgent& a = f.agent("helper", {0, 0, 0});
        a.updateRotation = turn;
        f.frames(1);
        a.setDestination({6, 0, 0});  // along +x: facing it is a turn of 90 degrees about the vertical
        f.frames(50);
        float yaw = a.transform().eulerAngles().y;
        EXPECT_NEAR(yaw, turn ? 90.0f : 0.0f, turn ? 2.0f : 1e-3f);
    }
}

TEST(Navigation, AnAgentMovedByOtherCodeCarriesOnFromThere) {
    NavFixture f;
    NavAgent& a = f.agent("helper", {0, 0, -5});
    f.frames(1);
    a.setDestination({0, 0, 5});
    f.frames(10);
    a.warp({5, 0, 5});
    f.frames(1);
    EXPECT_LT(flatDistance(a.transform().position(), {5, 0, 5}), 0.1f) << "placed where it was warped to";
    f.walk(a, 5);
    EXPECT_LT(flatDistance(a.transform().position(), {0, 0, 5}), 0.3f);
}

// The crowd steers every other step and objects are carried along in between: a short outside move on either kind
// of step is kept (not undone by the carrying, nor counted twice), and the agent walks on from there.
TEST(Navigation, AShortOutsideMoveIsKeptWhicheverStepItComesIn) {
    for (int phase : {0, 1}) {
        SCOPED_TRACE(phase);
        NavFixture f;
        NavAgent& a = f.agent("helper", {-6, 0, 0});
        a.speed = 3;
        f.frames(1);
        a.setDestination({6, 0, 0});
        f.frames(60 + phase);
        Vec3 before = a.transform().position();
        a.transform().setPosition(before + Vec3{0, 0, 0.6f});
        f.frames(1);
        Vec3 after = a.transform().position();
        EXPECT_NEAR(after.z, 0.6f, 0.1f) << "the move is kept";
        EXPECT_NEAR(after.x - before.x, 3 * 0.02f, 0.04f) << "one step's walk, no more";
        EXPECT_LT(f.walk(a, 10), 5.0f);
        EXPECT_LT(flatDistance(a.transform().position(), {6, 0, 0}), 0.3f);
    }
}

TEST(Navigation, AFloorThatCannotBeBuiltIsWarnedAboutAndAgentsStandStill) {
    struct Case {
        const char* name;
        Vec2 size;
        const char* message;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"no area", {0, 0}, "cover no area"},
        {"not a number", {nan, 10}, "non-finite"},
        {"far too large", {1e7f, 1e7f}, "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log::Capture logged;
        WorldFixture f;
        f.world->createObject("floor").addComponent<NavSurface>().size = c.size;
        Object& o = f.world->createObject("helper");
        auto& a = o.addComponent<NavAgent>();
        a.setDestination({5, 0, 5});
        f.frames(5);
        EXPECT_FALSE(f.world->service<Navigation>().hasMesh());
        EXPECT_FALSE(a.isOnNavMesh());
        EXPECT_EQ(o.transform().position(), Vec3::zero());
        EXPECT_TRUE(logged.contains(c.message)) << logged.text();
    }
}

TEST(Navigation, AFarTargetAnswersAtOnceWithTheNearestEdgeAndANonFiniteOneIsRefused) {
    // Searching round a far target used to walk a box as large as the distance: 10^6 took seconds, more never
    // returned. Each of these must come back with the edge of the floor nearest the target's direction.
    struct Case {
        const char* name;
        Vec3 target;
        Vec3 edge;  // expected nearest walkable point, to within the build's resolution
    };
    const Case cases[] = {
        {"10^4 east", {1e4f, 0, 0}, {9.2f, 0, 0}},
        {"10^6 west", {-1e6f, 0, 0}, {-9.2f, 0, 0}},
        {"10^30 north, high up", {0, 1e30f, 1e30f}, {0, 0, 9.2f}},
        {"10^38 south-east", {1e38f, 0, -1e38f}, {9.2f, 0, -9.2f}},
    };
    NavFixture f;
    NavAgent& a = f.agent("helper", {0, 0, 0});
    f.frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(a.setDestination(c.target));
        EXPECT_NEAR(a.destination().x, c.edge.x, 0.35f);
        EXPECT_NEAR(a.destination().z, c.edge.z, 0.35f);
        std::vector<Vec3> corners;
        ASSERT_TRUE(f.nav.findPath({0, 0, 0}, c.target, corners));
        EXPECT_NEAR(corners.back().x, c.edge.x, 0.35f);
        EXPECT_NEAR(corners.back().z, c.edge.z, 0.35f);
        Vec3 p;
        EXPECT_FALSE(f.nav.samplePosition(c.target, 1, p)) << "nothing walkable within reach of it";
        EXPECT_TRUE(f.nav.samplePosition(c.target, std::numeric_limits<float>::max(), p));
    }

    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    a.setDestination({3, 0, 3});
    for (Vec3 bad : {Vec3{inf, 0, 0}, Vec3{0, 0, -inf}, Vec3{nan, 0, 0}, Vec3{0, nan, 0}}) {
        EXPECT_FALSE(a.setDestination(bad));
        std::vector<Vec3> corners;
        EXPECT_FALSE(f.nav.findPath({0, 0, 0}, bad, corners));
        EXPECT_FALSE(f.nav.findPath(bad, {0, 0, 0}, corners));
    }
    EXPECT_NEAR(a.destination().x, 3, 0.01f) << "a refused target leaves the destination as it was";
    f.frames(300);
    EXPECT_LT(flatDistance(a.transform().position(), {3, 0, 3}), 0.3f);
}

// Each world has a mesh and crowd of its own (a level and the next one loading, a test beside another): building,
// walking and closing one leaves the other as it was.
TEST(Navigation, TwoWorldsKeepTheirOwnMeshAndAgents) {
    auto walled = std::make_unique<NavFixture>();
    NavFixture open;
    walled->box("wall", {0, 1, 0}, {8, 2, 0.4f});
    NavAgent& a = walled->agent("helper", {0, 0, -4});
    NavAgent& b = open.agent("helper", {0, 0, -4});
    walled->frames(1);
    open.frames(1);
    std::vector<Vec3> corners;
    ASSERT_TRUE(walled->nav.findPath({0, 0, -4}, {0, 0, 4}, corners));
    EXPECT_GT(corners.size(), 2u) << "round the wall";
    ASSERT_TRUE(open.nav.findPath({0, 0, -4}, {0, 0, 4}, corners));
    EXPECT_EQ(corners.size(), 2u) << "no wall in this world";

    a.setDestination({0, 0, 4});
    b.setDestination({0, 0, 4});
    walled->frames(50);
    walled.reset();  // closed while the other world's agent is still on its way
    open.walk(b, 10);
    EXPECT_LT(flatDistance(b.transform().position(), {0, 0, 4}), 0.3f);
    EXPECT_LT(std::fabs(b.transform().position().x), 0.05f) << "walked straight";
}
