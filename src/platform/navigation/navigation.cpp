#include "platform/navigation/navigation.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/navigation/nav_backend.hpp"
#include "platform/physics/physics.hpp"
#include "platform/system/log.hpp"

namespace dw {

namespace {

using nav::PolyRef;

constexpr float kMaxAgentRadius = 2.0f;  // sizes the crowd's neighbour grid and its placement search
constexpr float kTeleportDistance = 2.0f;
constexpr float kArriveSlack = 0.3f;  // an arrived agent pushed this much beyond its stop distance walks back
constexpr int kMaxPathPolys = 256;
constexpr int kMaxCorners = 64;
constexpr int kTileCells = 32;    // a tile's side in cells: an unlock rebuilds a few of them
constexpr int kTilesPerStep = 1;  // rebuilt at most in one step: a quarter of a millisecond or so
// The crowd moves its agents every this many steps, over the time of all of them; in the steps between, objects
// are carried along their agents' velocities. Steering a body at 25 Hz is plenty, and the crowd's update is most of
// a walking helper's cost.
constexpr int kCrowdEvery = 2;
// An agent's path is shortened by a raycast along it one crowd update in this many (each agent on its own update):
// a path straightens a few steps later, for a fraction of the raycasts.
constexpr uint32_t kVisibilityEvery = 2;
constexpr float kMinQueryRange = 2.4f;  // world units
constexpr float kStillSpeed = 0.01f;    // an agent at speed 0 slower than this stands: it drops its path

float horizontalDistance(Vec3 a, Vec3 b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z)); }

// Avoidance priority 0..99 onto the crowd's eight avoidance settings: the more important an agent, the more it keeps
// to its own course and the less it weighs the risk of meeting others; the less important, the earlier it gives way.
int avoidanceBucket(int priority) { return std::clamp(priority, 0, 99) * nav::kAvoidanceKinds / 100; }

nav::AvoidanceParams avoidanceParams(int bucket) {
    float k = static_cast<float>(bucket) / (nav::kAvoidanceKinds - 1);
    nav::AvoidanceParams p;
    p.velBias = 0.4f;
    p.weightDesVel = 2.0f * (1.5f - k);
    p.weightCurVel = 0.75f;
    p.weightSide = 0.75f * (0.5f + k);
    p.weightToi = 2.5f * (0.4f + 1.2f * k);
    p.horizTime = 2.5f;
    p.gridSize = 33;
    // 5 directions on 2 rings and the desired velocity, one pass: 11 samples a neighbour-avoiding update. A
    // second, finer pass doubled the cost of avoidance and changed little at walking speeds.
    p.adaptiveDivs = 5;
    p.adaptiveRings = 2;
    p.adaptiveDepth = 1;
    return p;
}

nav::AgentParams agentParams(const NavAgent& a) {
    nav::AgentParams p;
    p.radius = std::max(0.05f, a.radius);
    p.height = std::max(0.1f, a.height);
    p.maxAcceleration = std::max(0.0f, a.acceleration);
    p.maxSpeed = std::max(0.0f, a.speed);
    // Others and walls within 6 radii are avoided (2.4 units for a helper, under a second of its walk), and never
    // less than that: a small agent needs as long to see another coming. The walls the crowd collects, and weighs
    // in every avoidance sample, grow with the square of this range.
    p.collisionQueryRange = std::max(p.radius * 6, kMinQueryRange);
    p.pathOptimizationRange = p.radius * 30;
    int bucket = avoidanceBucket(a.avoidancePriority);
    p.separationWeight = 1.0f + 2.0f * static_cast<float>(bucket) / (nav::kAvoidanceKinds - 1);
    p.avoidanceType = bucket;
    p.updateFlags = nav::kAnticipateTurns | nav::kObstacleAvoidance | nav::kSeparation | nav::kOptimizeVisibility |
                    nav::kOptimizeTopology;
    return p;
}

// What the crowd does for an agent this step. Sampling velocities to avoid others is the dearest part of an update
// and only needed with another agent in reach: without one, walls are the path's business and the velocity it
// wants is the one it gets. An agent that stands without a path needs neither; the others still walk round it.
int updateFlags(const nav::AgentView& ag, bool walking, bool shortenPath) {
    if (!walking) return nav::kSeparation;
    int flags = nav::kAnticipateTurns | nav::kSeparation | nav::kOptimizeTopology;
    if (ag.neighbours > 0) flags |= nav::kObstacleAvoidance;
    if (shortenPath) flags |= nav::kOptimizeVisibility;
    return flags;
}

// Walking distance left along the agent's path when its end is in sight, else the straight-line distance to its
// target (always at most the walking distance).
float remainingPath(const nav::AgentView& ag) {
    if (ag.ncorners == 0 || !ag.endInSight) return horizontalDistance(ag.pos, ag.target);
    float len = horizontalDistance(ag.pos, ag.corners[0]);
    for (int i = 1; i < ag.ncorners; ++i) len += horizontalDistance(ag.corners[i - 1], ag.corners[i]);
    return len;
}

bool carves(const Collider& c) {
    if (!c.carvesNavMesh || c.isTrigger) return false;
    if (c.object().getComponent<NavSurface>()) return false;
    for (const Object* o = &c.object(); o; o = o->parent())
        if (o->getComponent<NavAgent>()) return false;
    return true;
}

// Convex hull on the floor plane (x, z) of up to 32 points, counter-clockwise; returns the count.
int hull2d(Vec2* pts, int n, Vec2* out) {
    std::sort(pts, pts + n, [](Vec2 a, Vec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    auto turn = [](Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    int k = 0;
    for (int i = 0; i < n; ++i) {
        while (k >= 2 && turn(out[k - 2], out[k - 1], pts[i]) <= 0) --k;
        out[k++] = pts[i];
    }
    for (int i = n - 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && turn(out[k - 2], out[k - 1], pts[i]) <= 0) --k;
        out[k++] = pts[i];
    }
    return k > 1 ? k - 1 : k;
}

// The obstacle's footprint on the floor, grown by `grow`, as Recast vertices (x, 0, z).
void footprint(const WorldShape& s, float grow, std::vector<float>& verts) {
    Vec2 pts[32];
    int n = 0;
    if (s.rounded()) {
        constexpr int kSides = 12;
        // Circumscribed, so the polygon covers the circle.
        float r = (s.radius + grow) / std::cos(kPi / kSides);
        for (Vec3 c : {s.center - s.axis[1] * s.halfSegment, s.center + s.axis[1] * s.halfSegment})
            for (int i = 0; i < kSides; ++i) {
                float a = 2 * kPi * static_cast<float>(i) / kSides;
                pts[n++] = {c.x + r * std::cos(a), c.z + r * std::sin(a)};
            }
    } else {
        Vec3 h{s.half.x + grow, s.half.y, s.half.z + grow};
        for (int i = 0; i < 8; ++i) {
            Vec3 p = s.center + s.axis[0] * ((i & 1) ? h.x : -h.x) + s.axis[1] * ((i & 2) ? h.y : -h.y) +
                     s.axis[2] * ((i & 4) ? h.z : -h.z);
            pts[n++] = {p.x, p.z};
        }
    }
    Vec2 hull[34];
    int m = hull2d(pts, n, hull);
    verts.clear();
    for (int i = 0; i < m; ++i) verts.insert(verts.end(), {hull[i].x, 0.0f, hull[i].y});
}

}  // namespace

// --- the adapter: what both back ends share; their objects, refs and status codes stay behind nav::Backend ---

struct Navigation::Detour {
    std::unique_ptr<nav::Backend> be = nav::Backend::make();
    Vec3 bmin, bmax;  // of the floors

    // Half extents of a box around p that holds the whole mesh, so the nearest point is always found.
    Vec3 covering(Vec3 p) const {
        return {std::max(std::fabs(p.x - bmin.x), std::fabs(p.x - bmax.x)) + 1,
                std::max(std::fabs(p.y - bmin.y), std::fabs(p.y - bmax.y)) + 4,
                std::max(std::fabs(p.z - bmin.z), std::fabs(p.z - bmax.z)) + 1};
    }

    void release() {
        be->release();
        islandOrder.clear();
        polys.clear();
        island.clear();
    }
    bool hasCrowd() const { return be->hasCrowd(); }
    // The tile grid: tile (x, z) covers the cells [x, x + 1) * tileSize from `origin`; each is built from a height
    // field grown by `cfg.borderSize` cells on every side, so tiles built apart agree at their edges.
    nav::TileConfig cfg{};
    Vec3 origin;  // of the grid (the floors' corner, a cell out)
    Vec3 gridHi;  // the floors' far corner, a cell out
    int tilesX = 0, tilesZ = 0;

    // Builds tile (tx, tz) again from the floors and the obstacles among `solids` that reach it, replacing what
    // stood there; a tile with nothing walkable is left empty. False (with a warning) when a stage fails.
    bool buildTile(int tx, int tz, const NavBuildSettings& st, const std::vector<Collider*>& solids);

    // Connected pieces of the mesh: every polygon's piece, with the polygons by ref for looking them up.
    std::vector<std::pair<PolyRef, int>> islandOrder;  // (ref, index into polys/island), by ref
    std::vector<PolyRef> polys;
    std::vector<int> island;

    int islandIndex(PolyRef ref) const {
        if (!ref) return -1;
        auto at = std::lower_bound(islandOrder.begin(), islandOrder.end(), std::pair<PolyRef, int>{ref, -1});
        return at != islandOrder.end() && at->first == ref ? at->second : -1;
    }
    // Found once per build by following the polygons' links across tiles.
    void findIslands() {
        std::vector<int> firstLink;
        std::vector<PolyRef> links;
        be->polygons(polys, firstLink, links);
        const int n = static_cast<int>(polys.size());
        islandOrder.clear();
        for (int i = 0; i < n; ++i) islandOrder.push_back({polys[i], i});
        std::sort(islandOrder.begin(), islandOrder.end());
        island.assign(static_cast<size_t>(n), -1);
        std::vector<int> stack;
        int next = 0;
        for (int start = 0; start < n; ++start) {
            if (island[start] >= 0) continue;
            island[start] = next;
            stack.assign(1, start);
            while (!stack.empty()) {
                int p = stack.back();
                stack.pop_back();
                for (int k = firstLink[p]; k < firstLink[p + 1]; ++k) {
                    int q = islandIndex(links[k]);
                    if (q < 0 || island[q] >= 0) continue;
                    island[q] = next;
                    stack.push_back(q);
                }
            }
            ++next;
        }
    }
    // -1 for a ref that is not (or no longer) in the mesh.
    int islandOf(PolyRef ref) const {
        if (!be->isValidPolyRef(ref)) return -1;
        int i = islandIndex(ref);
        return i >= 0 ? island[i] : -1;
    }
    // The point nearest to p on the piece of mesh `which`.
    bool nearestOnIsland(Vec3 p, int which, PolyRef& ref, Vec3& out) const {
        float best = std::numeric_limits<float>::infinity();
        for (size_t i = 0; i < polys.size(); ++i) {
            if (island[i] != which) continue;
            Vec3 q;
            if (!be->closestPointOnPoly(polys[i], p, q)) continue;
            float d = (q - p).sqrLength();
            if (d < best) best = d, ref = polys[i], out = q;
        }
        return best < std::numeric_limits<float>::infinity();
    }
    // The nearest mesh point within the box of half extents `half` around p. Detour walks every tile cell the box
    // spans, so a far point or a huge box would take unbounded time: a point far outside the floors is first
    // brought to the floors' edge, and the box never reaches further than one holding the whole mesh.
    bool nearest(Vec3 p, Vec3 half, PolyRef& ref, Vec3& out) const {
        ref = 0;
        if (!be->hasCrowd()) return false;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        if (!(half.x >= 0) || !(half.y >= 0) || !(half.z >= 0)) return false;
        Vec3 size = bmax - bmin;
        float grow = 1 + std::max({size.x, size.y, size.z});
        Vec3 lo = bmin - Vec3{grow, grow, grow}, hi = bmax + Vec3{grow, grow, grow};
        bool outside = p.x < lo.x || p.y < lo.y || p.z < lo.z || p.x > hi.x || p.y > hi.y || p.z > hi.z;
        if (outside) {
            // A box that misses the floors finds nothing, however far it is.
            Vec3 reach{4, 4, 4};
            if (p.x + half.x < bmin.x - reach.x || p.x - half.x > bmax.x + reach.x || p.y + half.y < bmin.y - reach.y ||
                p.y - half.y > bmax.y + reach.y || p.z + half.z < bmin.z - reach.z || p.z - half.z > bmax.z + reach.z)
                return false;
            p = {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
            half = covering(p);
        } else {
            Vec3 all = covering(p);
            half = {std::min(half.x, all.x), std::min(half.y, all.y), std::min(half.z, all.z)};
        }
        return be->findNearestPoly(p, half, ref, out);
    }
    // The mesh point nearest to p, wherever it is. A small box round p is searched first: a point it finds closer
    // than the box's reach (less the climb, by which Detour favours a polygon right under p) is the answer, since
    // nothing outside the box can be nearer; only otherwise is the whole mesh searched.
    bool nearestAnywhere(Vec3 p, PolyRef& ref, Vec3& out) const {
        constexpr float kNear = 2;
        if (nearest(p, {kNear, kNear, kNear}, ref, out) && (out - p).length() + cfg.maxClimb < kNear) return true;
        return nearest(p, covering(p), ref, out);
    }
};

// --- components ---

void NavSurface::onEnable() { world().service<Navigation>().addSurface(*this); }

void NavSurface::onDisable() {
    if (auto* nav = world().findService<Navigation>()) nav->removeSurface(*this);
}

NavAgent::~NavAgent() {
    if (nav_) nav_->removeAgent(*this);
}

void NavAgent::onEnable() { world().service<Navigation>().addAgent(*this); }

void NavAgent::onDisable() {
    if (nav_) nav_->removeAgent(*this);
}

bool NavAgent::setDestination(Vec3 target) {
    if (!nav_) return false;  // disabled or hidden
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) return false;
    if (hasDestination_ && (target - target_).sqrLength() < 1e-8f) return true;  // re-sent every step: nothing new
    Vec3 onMesh = target;
    if (nav_->hasMesh()) {
        PolyRef ref;
        if (!nav_->dt_->nearestAnywhere(target, ref, onMesh)) return false;
    }
    target_ = target;
    destination_ = onMesh;
    hasDestination_ = true;
    requestPending_ = true;
    arrived_ = false;
    return true;
}

void NavAgent::resetPath() {
    hasDestination_ = false;
    requestPending_ = false;
    arrived_ = false;
    if (nav_ && slot_ >= 0 && nav_->dt_->hasCrowd()) nav_->dt_->be->resetMoveTarget(slot_);
}

float NavAgent::distanceToDestination() const {
    return hasDestination_ ? horizontalDistance(transform().position(), destination_) : 0.0f;
}

void NavAgent::warp(Vec3 position) {
    transform().setPosition(position);
    warpPending_ = true;
}

// --- the service ---

Navigation::Navigation(World& world) : world_(world), dt_(std::make_unique<Detour>()) { world_.addSystem(this); }

Navigation::~Navigation() {
    world_.removeSystem(this);
    for (NavAgent* a : agents_) a->nav_ = nullptr, a->slot_ = -1;
}

void Navigation::setSettings(const NavBuildSettings& s) {
    settings_ = s;
    dirty_ = true;
}

bool Navigation::hasMesh() const { return dt_->hasCrowd(); }

void Navigation::addSurface(NavSurface& s) {
    auto at = std::lower_bound(surfaces_.begin(), surfaces_.end(), &s,
                               [](const NavSurface* a, const NavSurface* b) { return a->serial() < b->serial(); });
    if (at != surfaces_.end() && *at == &s) return;
    surfaces_.insert(at, &s);
    surfacesChanged_ = true;
}

void Navigation::removeSurface(NavSurface& s) {
    surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), &s), surfaces_.end());
    surfacesChanged_ = true;
}

void Navigation::addAgent(NavAgent& a) {
    if (a.nav_) return;
    auto at = std::lower_bound(agents_.begin(), agents_.end(), &a,
                               [](const NavAgent* x, const NavAgent* y) { return x->serial() < y->serial(); });
    agents_.insert(at, &a);
    a.nav_ = this;
    a.slot_ = -1;
    a.velocity_ = {};
    // Like a fresh agent: it goes nowhere until told.
    a.hasDestination_ = a.requestPending_ = a.arrived_ = a.warpPending_ = false;
    placeAgent(a);
}

void Navigation::removeAgent(NavAgent& a) {
    if (!a.nav_) return;
    if (a.slot_ >= 0 && dt_->hasCrowd()) dt_->be->removeAgent(a.slot_);
    a.slot_ = -1;
    a.nav_ = nullptr;
    a.velocity_ = {};
    agents_.erase(std::remove(agents_.begin(), agents_.end(), &a), agents_.end());
}

void Navigation::placeAgent(NavAgent& a) {
    a.slot_ = -1;
    if (!dt_->hasCrowd() || a.isDestroyed()) return;
    Vec3 pos = a.transform().position() - Vec3{0, a.baseOffset, 0};
    PolyRef ref;
    Vec3 onMesh;
    float reach = kTeleportDistance + settings_.agentRadius;
    if (!dt_->nearest(pos, {reach, settings_.agentHeight + 1, reach}, ref, onMesh)) return;  // tried again next step
    int slot = dt_->be->addAgent(onMesh, agentParams(a));
    if (slot < 0) {
        log::warn("object {}: navigation agent left off the mesh, more than {} agents; raise "
                  "NavBuildSettings::maxAgents",
                  a.object().name(), settings_.maxAgents);
        return;
    }
    a.slot_ = slot;
    a.sentSpeed_ = a.speed;
    a.sentAcceleration_ = a.acceleration;
    a.sentRadius_ = a.radius;
    a.sentHeight_ = a.height;
    a.sentPriority_ = a.avoidancePriority;
    a.sentFlags_ = -1;  // chosen at its first step
    a.parked_ = false;
    a.lastPlaced_ = a.transform().position();
    a.ahead_ = {};
    a.warpPending_ = false;
    if (a.hasDestination_) {
        // Destinations are placed on the mesh again: a rebuild may have moved its nearest point.
        Vec3 d;
        if (dt_->nearestAnywhere(a.target_, ref, d)) a.destination_ = d;
        a.requestPending_ = true;
        a.arrived_ = false;
    }
}

void Navigation::requestDestination(NavAgent& a) {
    a.requestPending_ = false;
    PolyRef ref;
    Vec3 p;
    if (!dt_->nearest(a.destination_, {0.5f, settings_.agentHeight, 0.5f}, ref, p)) return;
    // A point on a piece of mesh the agent cannot walk to: the nearest point of its own piece instead.
    int mine = dt_->islandOf(dt_->be->agentPoly(a.slot_));
    if (mine >= 0 && dt_->islandOf(ref) != mine && dt_->nearestOnIsland(a.target_, mine, ref, p)) a.destination_ = p;
    dt_->be->requestMoveTarget(a.slot_, ref, p);
    a.arrived_ = false;
}

Navigation::Rebuild Navigation::needsRebuild() {
    Physics* physics = world_.findService<Physics>();
    uint64_t generation = physics ? physics->staticSolidGeneration() : 0;
    if (!dirty_ && !surfacesChanged_ && generation == seenGeneration_) return Rebuild::None;
    bool forced = dirty_;
    dirty_ = surfacesChanged_ = false;
    seenGeneration_ = generation;
    std::vector<uint64_t> floors;
    for (NavSurface* s : surfaces_)
        if (!s->isDestroyed()) floors.push_back(s->serial());
    // Only a change in what carves the mesh matters (a body's collider coming and going does not). Colliders come
    // by serial, as builtCuts_ is kept.
    candidateCuts_.clear();
    std::vector<Collider*> solids;
    carvingSolids(solids);
    for (Collider* c : solids) {
        auto at = std::lower_bound(builtCuts_.begin(), builtCuts_.end(), c->serial(),
                                   [](const Cut& k, uint64_t v) { return k.serial < v; });
        if (at != builtCuts_.end() && at->serial == c->serial()) {
            candidateCuts_.push_back(*at);  // where it was cut, even if it moved since
        } else {
            Aabb b = c->worldShape().bounds();
            candidateCuts_.push_back({c->serial(), b.min, b.max});
        }
    }
    bool floorsChanged = floors != builtFloors_;
    changedCuts_.clear();
    std::set_symmetric_difference(builtCuts_.begin(), builtCuts_.end(), candidateCuts_.begin(), candidateCuts_.end(),
                                  std::back_inserter(changedCuts_),
                                  [](const Cut& x, const Cut& y) { return x.serial < y.serial; });
    if (!forced && !floorsChanged && changedCuts_.empty()) return Rebuild::None;
    builtFloors_.swap(floors);
    builtCuts_.swap(candidateCuts_);
    if (forced || floorsChanged || !dt_->hasCrowd()) return Rebuild::All;
    return Rebuild::Tiles;
}

void Navigation::rebuildNow() {
    dirty_ = true;
    needsRebuild();
    build();
}

int Navigation::tileCount() const { return dt_->hasCrowd() ? dt_->tilesX * dt_->tilesZ : 0; }

bool Navigation::Detour::buildTile(int tx, int tz, const NavBuildSettings& st, const std::vector<Collider*>& solids) {
    nav::TileConfig c = cfg;
    const float tw = static_cast<float>(c.tileSize) * c.cs, border = static_cast<float>(c.borderSize) * c.cs;
    c.bmin[0] = origin.x + static_cast<float>(tx) * tw - border;
    c.bmin[2] = origin.z + static_cast<float>(tz) * tw - border;
    c.bmax[0] = origin.x + static_cast<float>(tx + 1) * tw + border;
    c.bmax[2] = origin.z + static_cast<float>(tz + 1) * tw + border;

    // Obstacles are cut out of the floor rather than rasterised, so their tops never become walkable; the cut is
    // grown by half a cell so thin walls cannot fall between cell centres. Erosion then keeps the radius off them.
    std::vector<nav::Cut> cuts;
    for (Collider* col : solids) {
        WorldShape s = col->worldShape();
        Aabb b = s.bounds();
        if (!std::isfinite(b.min.x + b.min.y + b.min.z + b.max.x + b.max.y + b.max.z)) continue;
        if (b.max.x < c.bmin[0] || b.min.x > c.bmax[0] || b.max.z < c.bmin[2] || b.min.z > c.bmax[2])
            continue;  // off this tile
        nav::Cut k;
        footprint(s, c.cs * 0.5f, k.verts);
        if (k.verts.size() < 9) continue;
        for (size_t i = 0; i < k.verts.size(); i += 3) {  // a huge obstacle: only the part over the floors matters
            k.verts[i] = std::clamp(k.verts[i], origin.x - 1, gridHi.x + 1);
            k.verts[i + 2] = std::clamp(k.verts[i + 2], origin.z - 1, gridHi.z + 1);
        }
        // A floor cell is blocked when the obstacle rises above it by more than the climb and starts below head
        // height.
        k.hmin = b.min.y - st.agentHeight;
        k.hmax = b.max.y - st.maxClimb;
        cuts.push_back(std::move(k));
    }
    const char* stage = "";
    switch (be->buildTile(tx, tz, c, cuts, stage)) {
        case nav::TileOutcome::Built:
        case nav::TileOutcome::Empty: return true;
        case nav::TileOutcome::Failed:
            log::warn("navigation: building the walkable mesh failed at {}; agents stand still", stage);
            return false;
        case nav::TileOutcome::NotLoaded:
            log::warn("navigation: a tile of the walkable mesh could not be loaded");
            break;
    }
    return false;
}

void Navigation::build() {
    for (NavAgent* a : agents_) a->slot_ = -1, a->velocity_ = {};
    dt_->release();
    tilesLastBuilt_ = 0;
    pendingTiles_.clear();
    pendingCount_ = 0;

    // Floors, as walkable triangles wound counter-clockwise seen from above.
    std::vector<float> verts;
    std::vector<int> tris;
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (NavSurface* s : surfaces_) {
        if (s->isDestroyed()) continue;
        const Transform& t = s->transform();
        Vec3 c[4];
        bool finite = true;
        for (int i = 0; i < 4; ++i) {
            float dx = (i == 1 || i == 2) ? 0.5f : -0.5f, dz = (i >= 2) ? 0.5f : -0.5f;
            c[i] = t.transformPoint(s->center + Vec3{dx * s->size.x, 0, dz * s->size.y});
            finite = finite && std::isfinite(c[i].x) && std::isfinite(c[i].y) && std::isfinite(c[i].z);
        }
        if (!finite) {
            log::warn("object {}: floor at a non-finite place or size; left out of the walkable mesh",
                      s->object().name());
            continue;
        }
        for (const Vec3& v : c) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        int base = static_cast<int>(verts.size() / 3);
        for (Vec3 v : c) verts.insert(verts.end(), {v.x, v.y, v.z});
        bool up = cross(c[1] - c[0], c[2] - c[0]).y > 0;
        if (up) tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        else tris.insert(tris.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
    if (tris.empty()) return;
    if (!(hi.x - lo.x > 0.01f && hi.z - lo.z > 0.01f)) {
        log::warn("navigation: the floors cover no area; no walkable mesh");
        return;
    }
    const NavBuildSettings& st = settings_;
    // Tile and polygon numbers share a 32-bit reference: keep the grid modest (400 x 400 units at 0.2).
    constexpr double kMaxCells = 2048;
    double cellsX = (hi.x - lo.x) / std::max(0.02f, st.cellSize), cellsZ = (hi.z - lo.z) / std::max(0.02f, st.cellSize);
    if (cellsX > kMaxCells || cellsZ > kMaxCells) {
        log::warn("navigation: the floors span {:.0f} x {:.0f} units, too large at cell size {}; raise "
                  "NavBuildSettings::cellSize or make the floors smaller",
                  hi.x - lo.x, hi.z - lo.z, st.cellSize);
        return;
    }
    ++buildCount_;

    nav::TileConfig& cfg = dt_->cfg;
    cfg = nav::TileConfig{};
    cfg.cs = std::max(0.02f, st.cellSize);
    cfg.ch = std::max(0.01f, st.cellHeight);
    cfg.walkableSlopeAngle = std::clamp(st.maxSlope, 0.0f, 89.0f);
    cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(st.agentHeight / cfg.ch)));
    cfg.walkableClimb = std::max(0, static_cast<int>(std::floor(st.maxClimb / cfg.ch)));
    cfg.walkableRadius = std::max(0, static_cast<int>(std::ceil(st.agentRadius / cfg.cs)));
    cfg.maxEdgeLen = static_cast<int>(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    // A tile sees this far past its edges, so erosion near an edge is what one whole build would give.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.tileSize = kTileCells;
    cfg.width = cfg.height = cfg.tileSize + 2 * cfg.borderSize;
    float margin = std::max(0.0f, st.agentHeight) + 1;
    cfg.bmin[1] = lo.y - margin;
    cfg.bmax[1] = hi.y + margin;
    dt_->origin = {lo.x - cfg.cs, lo.y - margin, lo.z - cfg.cs};
    dt_->gridHi = {hi.x + cfg.cs, hi.y + margin, hi.z + cfg.cs};
    const float tw = static_cast<float>(cfg.tileSize) * cfg.cs;
    dt_->tilesX = std::max(1, static_cast<int>(std::ceil((dt_->gridHi.x - dt_->origin.x) / tw)));
    dt_->tilesZ = std::max(1, static_cast<int>(std::ceil((dt_->gridHi.z - dt_->origin.z) / tw)));

    cfg.agentHeight = st.agentHeight;
    cfg.agentRadius = st.agentRadius;
    cfg.maxClimb = st.maxClimb;

    int tileBits = 1;
    while ((1 << tileBits) < dt_->tilesX * dt_->tilesZ) ++tileBits;
    if (!dt_->be->initMesh(dt_->origin, tw, 1 << tileBits, 1 << (22 - tileBits))) {
        dt_->release();
        log::warn("navigation: the walkable mesh could not be set up; agents stand still");
        return;
    }
    dt_->be->setFloors(verts, tris, cfg.walkableSlopeAngle);
    std::vector<Collider*> solids;
    carvingSolids(solids);
    for (int tz = 0; tz < dt_->tilesZ; ++tz)
        for (int tx = 0; tx < dt_->tilesX; ++tx) {
            if (!dt_->buildTile(tx, tz, st, solids)) {
                dt_->release();
                return;
            }
            ++tilesLastBuilt_;
        }
    if (!dt_->be->anyPolygons()) {
        log::warn("navigation: nothing is walkable (floors too small or fully covered); agents stand still");
        dt_->release();
        return;
    }
    nav::AvoidanceParams avoidance[nav::kAvoidanceKinds];
    for (int i = 0; i < nav::kAvoidanceKinds; ++i) avoidance[i] = avoidanceParams(i);
    if (!dt_->be->initCrowd(2048, std::max(1, st.maxAgents), kMaxAgentRadius, avoidance)) {
        dt_->release();
        log::warn("navigation: the crowd could not be set up; agents stand still");
        return;
    }
    dt_->findIslands();
    dt_->bmin = lo;
    dt_->bmax = hi;
    pendingTiles_.assign(static_cast<size_t>(dt_->tilesX * dt_->tilesZ), 0);

    for (NavAgent* a : agents_) placeAgent(*a);
}

void Navigation::carvingSolids(std::vector<Collider*>& out) const {
    out.clear();
    if (Physics* physics = world_.findService<Physics>()) {
        physics->staticSolids(out);
        out.erase(std::remove_if(out.begin(), out.end(), [](Collider* c) { return !carves(*c); }), out.end());
    }
}

void Navigation::markChangedTiles() {
    ++buildCount_;
    tilesLastBuilt_ = 0;
    Detour& d = *dt_;
    const float tw = static_cast<float>(d.cfg.tileSize) * d.cfg.cs;
    // An obstacle reaches the tiles whose grown height fields it overlaps (its cut is grown by half a cell).
    const float reach = static_cast<float>(d.cfg.borderSize + 1) * d.cfg.cs;
    auto tile = [&](float v, float o, int n) {
        double t = std::floor((static_cast<double>(v) - o) / tw);  // in double: a huge obstacle's corner is far out
        return static_cast<int>(std::clamp(t, 0.0, static_cast<double>(n - 1)));
    };
    for (const Cut& k : changedCuts_) {
        if (!std::isfinite(k.lo.x + k.lo.z + k.hi.x + k.hi.z)) continue;  // never cut anything
        if (k.hi.x + reach < d.origin.x || k.lo.x - reach > d.gridHi.x || k.hi.z + reach < d.origin.z ||
            k.lo.z - reach > d.gridHi.z)
            continue;  // off the floors
        int x0 = tile(k.lo.x - reach, d.origin.x, d.tilesX), x1 = tile(k.hi.x + reach, d.origin.x, d.tilesX);
        int z0 = tile(k.lo.z - reach, d.origin.z, d.tilesZ), z1 = tile(k.hi.z + reach, d.origin.z, d.tilesZ);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                char& p = pendingTiles_[static_cast<size_t>(z * d.tilesX + x)];
                pendingCount_ += p ? 0 : 1;
                p = 1;
            }
    }
}

// A few pending tiles a step, so that an unlock spreads its rebuild over the next steps instead of stalling one
// frame; a tile waiting its turn keeps its old polygons, and agents walk on over them.
void Navigation::buildPendingTiles() {
    Detour& d = *dt_;
    std::vector<Collider*> solids;
    carvingSolids(solids);
    int built = 0;
    for (size_t i = 0; i < pendingTiles_.size() && built < kTilesPerStep; ++i) {
        if (!pendingTiles_[i]) continue;
        pendingTiles_[i] = 0;
        --pendingCount_;
        int x = static_cast<int>(i) % d.tilesX, z = static_cast<int>(i) / d.tilesX;
        d.buildTile(x, z, settings_, solids);  // a failed tile stays empty; it said why
        ++built;
    }
    tilesLastBuilt_ += built;
    if (built == 0) return;
    d.findIslands();
    keepAgentsAfterTiles();
}

void Navigation::keepAgentsAfterTiles() {
    nav::Backend& be = *dt_->be;
    float reach = kTeleportDistance + settings_.agentRadius;
    for (NavAgent* a : agents_) {
        if (a->slot_ < 0 || a->isDestroyed()) continue;
        if (!be.isValidPolyRef(be.agentPoly(a->slot_))) {
            // Its ground was rebuilt: it carries on from the new polygon under it, at its pace.
            PolyRef ref;
            Vec3 p;
            if (!dt_->nearest(be.agent(a->slot_).pos, {reach, settings_.agentHeight + 1, reach}, ref, p)) {
                be.removeAgent(a->slot_);
                a->velocity_ = {};
                placeAgent(*a);  // tried again every step until it finds ground
                continue;
            }
            be.resetAgentAt(a->slot_, ref, p);
        }
        if (a->hasDestination_) {
            // Its destination is placed again (an obstacle may stand on it now) and its path planned anew.
            PolyRef ref;
            Vec3 d;
            if (dt_->nearestAnywhere(a->target_, ref, d)) a->destination_ = d;
            a->requestPending_ = true;
            a->arrived_ = false;
        }
    }
}

void Navigation::syncAgent(NavAgent& a, float dt) {
    (void)dt;
    nav::Backend& be = *dt_->be;
    // Moved by other code since we placed it: slide along the mesh, or place it anew after a long move.
    Vec3 now = a.transform().position();
    if (a.warpPending_ || (now - a.lastPlaced_).sqrLength() > 1e-8f) {
        // Less what it was carried ahead of its agent since the crowd last moved it.
        Vec3 want = now - Vec3{0, a.baseOffset, 0} - a.ahead_;
        if (a.warpPending_ || horizontalDistance(want, be.agent(a.slot_).pos) > kTeleportDistance) {
            be.removeAgent(a.slot_);
            placeAgent(a);
            if (a.slot_ < 0) return;
        } else {
            be.slideAgent(a.slot_, want);
            a.lastPlaced_ = now;
        }
    }
    nav::AgentView ag = be.agent(a.slot_);
    const float stop = std::max(a.stoppingDistance, 0.05f);
    // An arrived agent pushed away from its destination walks back.
    if (a.hasDestination_ && a.arrived_ && horizontalDistance(ag.pos, a.destination_) > stop + kArriveSlack) {
        a.arrived_ = false;
        a.requestPending_ = true;
    }
    // Held at speed 0 and come to a stand: the agent drops its path, so the crowd no longer plans and steers it,
    // and keeps its destination to plan again once it may walk.
    if (a.parked_ && (a.speed > 0 || !a.hasDestination_ || a.arrived_)) a.parked_ = false;
    if (a.hasDestination_ && !a.arrived_ && !a.parked_ && a.speed <= 0 &&
        ag.vel.sqrLength() < kStillSpeed * kStillSpeed) {
        be.resetMoveTarget(a.slot_);
        a.parked_ = true;
        a.requestPending_ = true;
    }
    const bool walking = a.hasDestination_ && !a.arrived_ && !a.parked_;
    // Braking: with a stop distance the agent slows so as to stand at that distance, not beyond it.
    float speed = a.speed;
    if (walking && a.stoppingDistance > 0) {
        float left = remainingPath(ag) - a.stoppingDistance;
        speed = std::min(speed, std::sqrt(2 * std::max(0.0f, a.acceleration) * std::max(0.0f, left)) + 0.05f);
    }
    int flags = updateFlags(ag, walking, (steps_ + static_cast<uint32_t>(a.slot_)) % kVisibilityEvery == 0);
    // Parameters changed by the game (speed every step, priority at start) or by what the agent does this step.
    if (speed != a.sentSpeed_ || a.acceleration != a.sentAcceleration_ || a.radius != a.sentRadius_ ||
        a.height != a.sentHeight_ || a.avoidancePriority != a.sentPriority_ || flags != a.sentFlags_) {
        nav::AgentParams p = agentParams(a);
        p.maxSpeed = std::max(0.0f, speed);
        p.updateFlags = flags;
        be.updateAgent(a.slot_, p);
        a.sentSpeed_ = speed;
        a.sentAcceleration_ = a.acceleration;
        a.sentRadius_ = a.radius;
        a.sentHeight_ = a.height;
        a.sentPriority_ = a.avoidancePriority;
        a.sentFlags_ = flags;
    }
    if (!walking) return;
    if (a.requestPending_) {
        requestDestination(a);
        ag = be.agent(a.slot_);
    }
    // Stopping: within the stop distance the agent gives up its target and slows to a stand.
    float d = horizontalDistance(ag.pos, a.destination_);
    if (d <= stop + 0.02f && remainingPath(ag) <= stop + 0.02f) {
        be.resetMoveTarget(a.slot_);
        a.arrived_ = true;
    }
}

void Navigation::writeBack(NavAgent& a, float dt) {
    const nav::AgentView ag = dt_->be->agent(a.slot_);
    a.velocity_ = ag.vel;
    Transform& t = a.transform();
    t.setPosition({ag.pos.x, ag.pos.y + a.baseOffset, ag.pos.z});
    a.lastPlaced_ = t.position();
    a.ahead_ = {};
    turn(a, dt);
}

void Navigation::carryAlong(NavAgent& a, float dt) {
    if (a.warpPending_) return;  // placed anew at the next crowd update
    Transform& t = a.transform();
    // Moved by other code or not, it walks on from where it stands; after an outside move lastPlaced_ is left as it
    // was, so the next crowd update still sees the move (less the carrying, which ahead_ keeps).
    const bool moved = (t.position() - a.lastPlaced_).sqrLength() > 1e-8f;
    Vec3 step{a.velocity_.x * dt, 0, a.velocity_.z * dt};
    t.setPosition(t.position() + step);
    if (!moved) a.lastPlaced_ = t.position();
    a.ahead_ += step;
    turn(a, dt);
}

void Navigation::turn(NavAgent& a, float dt) {
    if (!a.updateRotation) return;
    Vec3 flat{a.velocity_.x, 0, a.velocity_.z};
    Transform& t = a.transform();
    if (flat.sqrLength() <= 1e-4f) return;
    // The velocity changes only when the crowd steers: the heading is worked out once for each (compared bit for
    // bit, so a zero's sign is not lost).
    if (std::memcmp(&flat, &a.headingFor_, sizeof flat) != 0)
        a.headingFor_ = flat, a.heading_ = Quat::lookRotation(flat);
    t.setRotation(rotateTowards(t.rotation(), a.heading_, std::max(0.0f, a.angularSpeed) * dt));
}

void Navigation::stepBodies(float dt) {
    // 1. A changed set of floors or obstacles: build the mesh again.
    switch (needsRebuild()) {
        case Rebuild::None: break;
        case Rebuild::Tiles: markChangedTiles(); break;
        case Rebuild::All: build(); break;
    }
    if (pendingCount_ > 0 && dt_->hasCrowd()) buildPendingTiles();
    if (!dt_->hasCrowd()) return;
    crowdTime_ += dt;
    const bool crowdStep = ++stepsSinceCrowd_ >= kCrowdEvery;
    // 2. Agents follow outside moves and take up new parameters and destinations; marked ones leave the crowd.
    for (NavAgent* a : agents_) {
        if (a->isDestroyed()) {
            if (a->slot_ >= 0) dt_->be->removeAgent(a->slot_), a->slot_ = -1, a->velocity_ = {};
            continue;
        }
        if (a->slot_ < 0) placeAgent(*a);
        if (a->slot_ >= 0 && crowdStep) syncAgent(*a, dt);
    }
    if (!crowdStep) {
        for (NavAgent* a : agents_)
            if (a->slot_ >= 0 && !a->isDestroyed()) carryAlong(*a, dt);
        return;
    }
    const float crowdDt = crowdTime_;
    crowdTime_ = 0;
    stepsSinceCrowd_ = 0;
    // 3. The crowd plans, steers, avoids and moves (an empty crowd still walks all its slots: skipped).
    bool anyInCrowd = false;
    for (NavAgent* a : agents_) anyInCrowd |= a->slot_ >= 0 && !a->isDestroyed();
    if (!anyInCrowd) return;
    dt_->be->update(crowdDt);
    ++steps_;
    // 4. Objects stand where their agents are.
    for (NavAgent* a : agents_)
        if (a->slot_ >= 0 && !a->isDestroyed()) writeBack(*a, dt);
}

bool Navigation::samplePosition(Vec3 p, float maxDistance, Vec3& out) const {
    if (!dt_->hasCrowd() || !(maxDistance >= 0)) return false;
    PolyRef ref;
    Vec3 q;
    if (!dt_->nearest(p, {maxDistance, settings_.agentHeight + maxDistance, maxDistance}, ref, q)) return false;
    // Detour may answer with a point outside the search box. In double: a far point's squared distance overflows.
    if (std::hypot(double(p.x) - q.x, double(p.z) - q.z) > maxDistance) return false;
    out = q;
    return true;
}

bool Navigation::findPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const {
    corners.clear();
    if (!dt_->hasCrowd()) return false;
    PolyRef startRef, endRef;
    Vec3 s, e;
    if (!dt_->nearestAnywhere(from, startRef, s) || !dt_->nearestAnywhere(to, endRef, e)) return false;
    std::vector<PolyRef> path;
    if (!dt_->be->findPath(startRef, endRef, s, e, path, kMaxPathPolys)) return false;
    // A partial path ends at its last polygon's point nearest the goal.
    if (path.back() != endRef) dt_->be->closestPointOnPoly(path.back(), e, e);
    return dt_->be->findStraightPath(s, e, path, corners, kMaxCorners);
}

}  // namespace dw
