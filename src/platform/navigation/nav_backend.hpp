// What the navigation service needs of a Recast/Detour implementation: building tiles, queries and the crowd.
// Natively it is the library itself (navigation_detour.cpp); in the browser the same library compiled to its own
// WebAssembly module and reached through JavaScript (navigation_web.cpp). Everything that decides behaviour (what
// the mesh is built from, far-target clamping, connected pieces, how agents follow outside moves) stays in
// navigation.cpp, so both back ends act alike. Internal to the navigation folder.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/math.hpp"

namespace dw::nav {

using PolyRef = uint32_t;  // 32-bit in both: tile and polygon numbers share it

// One tile's build, as Recast's configuration holds it (cells, except where said).
struct TileConfig {
    float cs = 0, ch = 0;  // cell size and height, world units
    float walkableSlopeAngle = 0;
    int walkableHeight = 0, walkableClimb = 0, walkableRadius = 0;
    int maxEdgeLen = 0;
    float maxSimplificationError = 0;
    int minRegionArea = 0, mergeRegionArea = 0, maxVertsPerPoly = 0;
    float detailSampleDist = 0, detailSampleMaxError = 0;
    int borderSize = 0, tileSize = 0, width = 0, height = 0;
    float bmin[3] = {}, bmax[3] = {};  // the tile grown by the border
    // Stored with the tile, world units.
    float agentHeight = 0, agentRadius = 0, maxClimb = 0;
};

// An obstacle's footprint cut out of a tile: a convex polygon (x, 0, z) blocking the floor between two heights.
struct Cut {
    std::vector<float> verts;
    float hmin = 0, hmax = 0;
};

enum class TileOutcome { Built, Empty, Failed, NotLoaded };

// What the crowd does for an agent in its update: Detour's own flag bits, so both back ends pass them on as they are.
constexpr int kAnticipateTurns = 1;
constexpr int kObstacleAvoidance = 2;
constexpr int kSeparation = 4;
constexpr int kOptimizeVisibility = 8;  // a raycast along the path each update, shortening it where it can
constexpr int kOptimizeTopology = 16;   // a short replan now and then

struct AgentParams {
    float radius = 0, height = 0, maxAcceleration = 0, maxSpeed = 0;
    float collisionQueryRange = 0, pathOptimizationRange = 0, separationWeight = 0;
    int avoidanceType = 0;
    int updateFlags = 0;  // the bits above
};

struct AvoidanceParams {
    float velBias = 0, weightDesVel = 0, weightCurVel = 0, weightSide = 0, weightToi = 0, horizTime = 0;
    int gridSize = 0, adaptiveDivs = 0, adaptiveRings = 0, adaptiveDepth = 0;
};
constexpr int kAvoidanceKinds = 8;  // the crowd's avoidance settings
constexpr int kAgentCorners = 4;    // corners the crowd keeps ahead of an agent

// An agent as the crowd last moved it.
struct AgentView {
    Vec3 pos, vel, target;
    int ncorners = 0;
    Vec3 corners[kAgentCorners];
    bool endInSight = false;  // the last corner is the end of its path
    int neighbours = 0;       // other agents within its collision query range at that update
};

class Backend {
public:
    virtual ~Backend() = default;
    static std::unique_ptr<Backend> make();

    // Frees the mesh, its query and the crowd.
    virtual void release() = 0;
    virtual bool initMesh(Vec3 origin, float tileWidth, int maxTiles, int maxPolys) = 0;
    // The floors as triangles; their walkability is decided once here, then every tile rasterises them.
    virtual void setFloors(const std::vector<float>& verts, const std::vector<int>& tris, float slopeAngle) = 0;
    // Builds tile (tx, tz) again, replacing what stood there. `stage` names what failed.
    virtual TileOutcome buildTile(int tx, int tz, const TileConfig& c, const std::vector<Cut>& cuts,
                                  const char*& stage) = 0;
    virtual bool anyPolygons() const = 0;
    virtual bool initCrowd(int maxNodes, int maxAgents, float maxAgentRadius,
                           const AvoidanceParams (&avoidance)[kAvoidanceKinds]) = 0;
    virtual bool hasCrowd() const = 0;

    // Queries (all false without a mesh).
    virtual bool findNearestPoly(Vec3 center, Vec3 half, PolyRef& ref, Vec3& out) const = 0;
    virtual bool closestPointOnPoly(PolyRef ref, Vec3 p, Vec3& out) const = 0;
    virtual bool isValidPolyRef(PolyRef ref) const = 0;
    // Fills `path` with the polygons from start to end (or toward it); false when the search fails.
    virtual bool findPath(PolyRef start, PolyRef end, Vec3 from, Vec3 to, std::vector<PolyRef>& path,
                          int maxPath) const = 0;
    virtual bool findStraightPath(Vec3 from, Vec3 to, const std::vector<PolyRef>& path, std::vector<Vec3>& corners,
                                  int maxCorners) const = 0;
    // Every polygon of the mesh and the polygons it links to: links[firstLink[i] .. firstLink[i + 1]).
    virtual void polygons(std::vector<PolyRef>& refs, std::vector<int>& firstLink,
                          std::vector<PolyRef>& links) const = 0;

    // The crowd.
    virtual int addAgent(Vec3 at, const AgentParams& p) = 0;  // slot, or -1 when full
    virtual void removeAgent(int slot) = 0;
    virtual void updateAgent(int slot, const AgentParams& p) = 0;
    virtual void requestMoveTarget(int slot, PolyRef ref, Vec3 at) = 0;
    virtual void resetMoveTarget(int slot) = 0;
    virtual void update(float dt) = 0;
    virtual AgentView agent(int slot) const = 0;
    // The polygon the agent's path starts on (0 when it has none).
    virtual PolyRef agentPoly(int slot) const = 0;
    // Slides the agent along the mesh toward `want` (a short outside move).
    virtual void slideAgent(int slot, Vec3 want) = 0;
    // Puts the agent on polygon `ref` at `at`, walking, with no path.
    virtual void resetAgentAt(int slot, PolyRef ref, Vec3 at) = 0;
};

}  // namespace dw::nav
