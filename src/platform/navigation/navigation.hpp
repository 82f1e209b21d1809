// Navigation: a walkable mesh built from the scene's floors and solid obstacles, and agents that walk over it,
// finding their way round walls and desks and keeping out of each other's way.
//
// The mesh. Every enabled NavSurface adds its floor rectangle. Every registered solid collider that is part of no
// rigid body and carves (Collider::carvesNavMesh) cuts its footprint out of the floor, where it rises above the
// floor by more than the climb height and starts below head height; colliders on a floor's own object and on an
// agent's object (or its children) never do. The walkable area keeps the build radius away from every cut and every
// floor edge. The mesh is built at the first physics step that finds a floor (the level's load) and rebuilt at the
// start of a step after which the set of floors or of such obstacles changed: an obstacle shown, hidden, created,
// destroyed or disabled, a floor added or removed. A step in which nothing changed costs only a counter check.
// The mesh is a grid of square tiles: an obstacle that appears or disappears rebuilds only the tiles it reaches,
// one tile a step from that step on (so an unlock costs a fraction of a millisecond a step, not a whole build in one
// frame); until its turn a tile keeps its old polygons. A change of floors or settings, or markDirty(), rebuilds
// every tile at once. Obstacles that move or change size without appearing or disappearing are not
// followed: call markDirty().
//
// Agents. Each physics step, before the physics world pushes bodies out and reports triggers, every agent steers
// toward its destination along the mesh at up to `speed`, changing velocity by at most `acceleration` per second,
// avoiding the other agents, and its object is placed where the agent now stands (the mesh height plus baseOffset)
// and, with updateRotation, turned toward its horizontal velocity. The steering itself runs every second step, over
// both; in the step between, each object moves on along its agent's velocity. An agent's object moved by other code (or pushed
// out by physics) is followed: a short move slides the agent along the mesh, a long one (over 2 units) or warp()
// places it anew. A destination off the mesh is replaced by the nearest point of the mesh; when that point lies on a
// piece of mesh the agent cannot walk to (a closed room), by the nearest point of the agent's own piece. After a
// rebuild every agent keeps its destination and walks on; one whose ground was rebuilt is placed again where it
// stands. An agent held at speed 0 that has come to a stand drops its path (the others still walk round it) and
// plans it again once its speed rises.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/content/reflect.hpp"
#include "platform/core/component.hpp"
#include "platform/core/world.hpp"
#include "platform/math/math.hpp"

namespace dw {

class Navigation;
class Collider;

// A walkable floor: a horizontal rectangle in its object's axes (so it turns and scales with it); the walking
// height is that of the rectangle.
class NavSurface : public Component {
    DW_COMPONENT(NavSurface)
public:
    Vec3 center;        // centre of the rectangle, the object's own axes and units
    Vec2 size{10, 10};  // extents along the object's x and z axes, its own units
    static void describe(Fields<NavSurface>& f) {
        f.field("center", &NavSurface::center);
        f.field("size", &NavSurface::size);
    }

protected:
    void onEnable() override;
    void onDisable() override;
};

// A body that walks over the walkable mesh to a destination.
class NavAgent : public Component {
    DW_COMPONENT(NavAgent)
public:
    float speed = 3.5f;          // top speed, world units per second; 0 stands still (slowing down first)
    float acceleration = 8;      // world units per second squared
    float stoppingDistance = 0;  // stops once this close to the destination (horizontal distance)
    float radius = 0.5f;         // for avoidance between agents; the mesh keeps the build radius off walls
    float height = 2;
    int avoidancePriority = 50;  // 0 (most important) .. 99; less important agents give way earlier and wider
    bool updateRotation = true;  // the agent turns its object toward where it walks
    float angularSpeed = 360;    // degrees per second when it does
    float baseOffset = 0;        // height of the object's origin above the mesh

    static void describe(Fields<NavAgent>& f) {
        f.field("speed", &NavAgent::speed);
        f.field("acceleration", &NavAgent::acceleration);
        f.field("stoppingDistance", &NavAgent::stoppingDistance);
        f.field("radius", &NavAgent::radius);
        f.field("height", &NavAgent::height);
        f.field("avoidancePriority", &NavAgent::avoidancePriority);
        f.field("updateRotation", &NavAgent::updateRotation);
        f.field("angularSpeed", &NavAgent::angularSpeed);
        f.field("baseOffset", &NavAgent::baseOffset);
    }

    ~NavAgent() override;

    // Heads for the point of the mesh nearest to `target`. False when the agent is disabled or hidden, or when a
    // mesh exists and has no point at all (the agent then keeps its previous destination). Before the level's mesh
    // is built the target is kept and used once it is. Sending the same target again (every step) costs nothing.
    // Disabling or hiding the agent forgets its destination. A target with a non-finite coordinate is refused
    // (false); one far off the mesh answers as quickly as a near one.
    bool setDestination(Vec3 target);
    // Stops heading anywhere (the agent slows down and stands).
    void resetPath();
    bool hasDestination() const { return hasDestination_; }
    // The destination as placed on the mesh (the target itself until the mesh exists).
    Vec3 destination() const { return destination_; }
    // Straight-line horizontal distance from the agent to its destination; 0 without one.
    float distanceToDestination() const;
    // Current velocity, world units per second.
    Vec3 velocity() const { return velocity_; }
    // Whether the agent stands on the mesh and moves with the crowd.
    bool isOnNavMesh() const { return slot_ >= 0; }
    // Places the agent (and its object) at the mesh point nearest to `position` at the next step.
    void warp(Vec3 position);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class Navigation;
    Navigation* nav_ = nullptr;  // set while registered
    int slot_ = -1;              // crowd slot, -1 while off the mesh
    bool hasDestination_ = false;
    bool requestPending_ = false;  // destination to be sent to the crowd at the next step
    bool arrived_ = false;
    bool warpPending_ = false;
    Vec3 target_;       // as asked
    Vec3 destination_;  // on the mesh
    Vec3 velocity_;
    Vec3 lastPlaced_;      // where this agent last put its object
    Vec3 ahead_;           // how far its object was carried along its velocity since the crowd last moved it
    bool parked_ = false;  // stands at speed 0 with its path dropped; planned again once it may walk
    Vec3 headingFor_;      // the horizontal velocity heading_ looks along
    Quat heading_;
    // Parameters as last given to the crowd.
    float sentSpeed_ = -1, sentAcceleration_ = -1, sentRadius_ = -1, sentHeight_ = -1;
    int sentPriority_ = -1, sentFlags_ = -1;
};

struct NavBuildSettings {
    float agentRadius = 0.5f;  // walkable area keeps this far from walls, obstacles and floor edges
    float agentHeight = 2.0f;  // obstacles starting below this height above the floor block it
    float maxClimb = 0.4f;     // obstacles rising less than this above the floor do not block
    float maxSlope = 45;       // degrees
    float cellSize = 0.2f;     // horizontal resolution of the build, world units
    float cellHeight = 0.1f;   // vertical resolution
    int maxAgents = 128;       // agents beyond this many stay off the mesh (with a warning)
};

// The navigation of one World: reached with world.service<Navigation>().
class Navigation final : public WorldService, public WorldSystem {
public:
    explicit Navigation(World& world);
    ~Navigation() override;
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    const NavBuildSettings& settings() const { return settings_; }
    // Takes effect at the next build, which it asks for.
    void setSettings(const NavBuildSettings& s);
    // Asks for a rebuild at the next step.
    void markDirty() { dirty_ = true; }
    // Builds now from what is registered (tools and tests; the step does it by itself).
    void rebuildNow();

    bool hasMesh() const;
    // Builds done so far (a level load makes one, each change of floors or obstacles one more).
    int buildCount() const { return buildCount_; }
    // Tiles of the mesh's grid, and how many of them the last build made again.
    int tileCount() const;
    int tilesLastBuilt() const { return tilesLastBuilt_; }
    // Tiles an obstacle's change still has to rebuild: they are spread over the next steps, a few a step.
    int tilesPending() const { return pendingCount_; }
    // The mesh point nearest to `p` within `maxDistance` horizontally (and a few units vertically).
    bool samplePosition(Vec3 p, float maxDistance, Vec3& out) const;
    // The corners of the shortest walkable path, start and end included, from the mesh point nearest `from` to
    // the mesh point nearest `to` (or as close to it as can be reached). False without a mesh.
    bool findPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const;

    // --- WorldSystem ---
    int systemOrder() const override { return -100; }  // agents move before physics pushes out and reports
    void stepBodies(float dt) override;

private:
    friend class NavAgent;
    friend class NavSurface;
    struct Detour;  // the Recast/Detour adapter, in the .cpp only

    void addSurface(NavSurface& s);
    void removeSurface(NavSurface& s);
    void addAgent(NavAgent& a);
    void removeAgent(NavAgent& a);
    void requestDestination(NavAgent& a);
    // An obstacle as the last build cut it: where it was, so its tiles can be rebuilt once it is gone.
    struct Cut {
        uint64_t serial;
        Vec3 lo, hi;  // bounds
    };
    enum class Rebuild { None, Tiles, All };
    Rebuild needsRebuild();
    void build();
    void markChangedTiles();
    void buildPendingTiles();
    void keepAgentsAfterTiles();
    void carvingSolids(std::vector<Collider*>& out) const;
    void placeAgent(NavAgent& a);
    void syncAgent(NavAgent& a, float dt);
    void writeBack(NavAgent& a, float dt);
    void carryAlong(NavAgent& a, float dt);
    void turn(NavAgent& a, float dt);

    World& world_;
    NavBuildSettings settings_;
    std::unique_ptr<Detour> dt_;
    std::vector<NavSurface*> surfaces_;  // registered, by creation
    std::vector<NavAgent*> agents_;      // registered, by creation
    bool dirty_ = false;
    bool surfacesChanged_ = false;
    uint64_t seenGeneration_ = 0;
    std::vector<uint64_t> builtFloors_;  // serials of the floors of the last build
    std::vector<Cut> builtCuts_;         // the obstacles of the last build, by serial
    std::vector<Cut> candidateCuts_;
    std::vector<Cut> changedCuts_;  // obstacles that came or went since the last build
    int buildCount_ = 0;
    int tilesLastBuilt_ = 0;
    std::vector<char> pendingTiles_;  // per tile: to be built again
    int pendingCount_ = 0;
    uint32_t steps_ = 0;  // crowd updates so far: spreads the path shortening over the agents
    int stepsSinceCrowd_ = 0;
    float crowdTime_ = 0;  // seconds of steps since the crowd last moved
};

}  // namespace dw
