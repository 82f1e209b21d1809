// The native back end: Recast builds the tiles, Detour holds the mesh, answers queries and moves the crowd.
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <string_view>

#include "platform/navigation/nav_backend.hpp"
#include "platform/system/log.hpp"

namespace dw::nav {

namespace {

constexpr unsigned short kWalkFlag = 1;  // every polygon: the default query filter rejects flag 0

// Recast reports build problems through its context: they go to our log.
class BuildContext : public rcContext {
public:
    // The true switches on the base class's logging, so doLog receives messages.
    BuildContext() : rcContext(true) {}

protected:
    // Recast hands over the text with its length, so the view is built from both. Progress and
    // warning messages are dropped here; a build that fails is also reported through the stage
    // text of buildTile.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR) log::warn("navigation mesh build: {}", std::string_view(msg, len));
    }
};

// The whole struct starts zeroed, so fields not set here, such as the user data pointer, are null.
// addAgent and updateAgent both go through this, which keeps a new agent and a changed one
// consistent.
dtCrowdAgentParams toDetour(const AgentParams& a) {
    dtCrowdAgentParams p{};
    p.radius = a.radius;
    p.height = a.height;
    p.maxAcceleration = a.maxAcceleration;
    p.maxSpeed = a.maxSpeed;
    p.collisionQueryRange = a.collisionQueryRange;
    p.pathOptimizationRange = a.pathOptimizationRange;
    p.separationWeight = a.separationWeight;
    // The flags are passed on by bit value, not translated one by one. A different bit on either
    // side has to stop the compilation, or agents would silently get the wrong behaviour.
    static_assert(kAnticipateTurns == DT_CROWD_ANTICIPATE_TURNS && kObstacleAvoidance == DT_CROWD_OBSTACLE_AVOIDANCE &&
                  kSeparation == DT_CROWD_SEPARATION && kOptimizeVisibility == DT_CROWD_OPTIMIZE_VIS &&
                  kOptimizeTopology == DT_CROWD_OPTIMIZE_TOPO);
    p.updateFlags = static_cast<unsigned char>(a.updateFlags);
    p.obstacleAvoidanceType = static_cast<unsigned char>(a.avoidanceType);
    // This picks the first of the crowd's own filters, not filter_ below. Left at its defaults it
    // accepts kWalkFlag too.
    p.queryFilterType = 0;
    return p;
}

// Owns the mesh, the query and the crowd. The order of calls is initMesh, setFloors, buildTile for
// the tiles, then initCrowd; the agent methods use crowd_ unchecked, so they need a crowd that
// hasCrowd confirms. The lookups check for a missing query or mesh themselves and report failure.
class Detour final : public Backend {
public:
    ~Detour() override { release(); }

    // The crowd and the query hold pointers to the mesh, so they go first. Detour's free functions
    // accept null, and the pointers are cleared afterwards, so a second call does nothing. The
    // floors given to setFloors stay.
    void release() override {
        dtFreeCrowd(crowd_);
        dtFreeNavMeshQuery(query_);
        dtFreeNavMesh(mesh_);
        crowd_ = nullptr;
        query_ = nullptr;
        mesh_ = nullptr;
    }

    bool initMesh(Vec3 origin, float tileWidth, int maxTiles, int maxPolys) override {
        // Starting over drops the old crowd as well, with its agents: it could not outlive the
        // mesh it walks on.
        release();
        dtNavMeshParams np{};
        np.orig[0] = origin.x;
        np.orig[1] = origin.y;
        np.orig[2] = origin.z;
        np.tileWidth = np.tileHeight = tileWidth;
        // Tile index, polygon index and salt share one ref. With 32-bit refs init fails if fewer
        // than 10 bits are left for the salt: 1024 tiles (10 bits) and 4096 polygons (12 bits)
        // just fit, and doubling either does not.
        np.maxTiles = maxTiles;
        np.maxPolys = maxPolys;
        mesh_ = dtAllocNavMesh();
        if (!mesh_ || dtStatusFailed(mesh_->init(&np))) {
            release();
            return false;
        }
        return true;
    }

    // Keeps copies, because buildTile rasterises the same floors again for each tile. Vertices are
    // three floats each and triangles three indices each. Tiles already in the mesh do not change
    // until they are built again.
    void setFloors(const std::vector<float>& verts, const std::vector<int>& tris, float slopeAngle) override {
        verts_ = verts;
        tris_ = tris;
        int ntris = static_cast<int>(tris_.size() / 3);
        // Zero is Recast's null area. The call below marks the triangles flatter than slopeAngle,
        // in degrees, and leaves the others as they are, so they have to start out as unwalkable.
        areas_.assign(static_cast<size_t>(ntris), 0);
        BuildContext ctx;
        rcMarkWalkableTriangles(&ctx, slopeAngle, verts_.data(), static_cast<int>(verts_.size() / 3), tris_.data(),
                                ntris, areas_.data());
    }

    TileOutcome buildTile(int tx, int tz, const TileConfig& c, const std::vector<Cut>& cuts,
                          const char*& stage) override;

    bool anyPolygons() const override {
        if (!mesh_) return false;
        // The pointer to const matters: it selects the public getTile(int), as the non-const
        // overload is private. Unused tile slots come back with a null header.
        const dtNavMesh* m = mesh_;
        for (int i = 0; i < m->getMaxTiles(); ++i) {
            const dtMeshTile* t = m->getTile(i);
            if (t && t->header && t->header->polyCount > 0) return true;
        }
        return false;
    }

    // Needs a mesh from initMesh, which the query and the crowd keep pointing to. A failure
    // releases the mesh too, so the caller has to start again from initMesh and rebuild the tiles.
    bool initCrowd(int maxNodes, int maxAgents, float maxAgentRadius,
                   const AvoidanceParams (&avoidance)[kAvoidanceKinds]) override {
        query_ = dtAllocNavMeshQuery();
        crowd_ = dtAllocCrowd();
        if (!query_ || dtStatusFailed(query_->init(mesh_, maxNodes)) || !crowd_ ||
            !crowd_->init(maxAgents, maxAgentRadius, mesh_)) {
            release();
            return false;
        }
        // The loop fills each of the crowd's avoidance slots, and an agent's avoidanceType is an
        // index into them. The corner count is checked here because agent() copies corners into an
        // array sized by kAgentCorners.
        static_assert(kAvoidanceKinds == DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS);
        static_assert(kAgentCorners == DT_CROWDAGENT_MAX_CORNERS);
        for (int i = 0; i < kAvoidanceKinds; ++i) {
            const AvoidanceParams& a = avoidance[i];
            dtObstacleAvoidanceParams p{};
            p.velBias = a.velBias;
            p.weightDesVel = a.weightDesVel;
            p.weightCurVel = a.weightCurVel;
            p.weightSide = a.weightSide;
            p.weightToi = a.weightToi;
            p.horizTime = a.horizTime;
            p.gridSize = static_cast<unsigned char>(a.gridSize);
            p.adaptiveDivs = static_cast<unsigned char>(a.adaptiveDivs);
            p.adaptiveRings = static_cast<unsigned char>(a.adaptiveRings);
            p.adaptiveDepth = static_cast<unsigned char>(a.adaptiveDepth);
            crowd_->setObstacleAvoidanceParams(i, &p);
        }
        return true;
    }
    bool hasCrowd() const override { return crowd_ != nullptr; }

    // Searches the box reaching half to each side of center. On failure ref is 0 and out is left
    // untouched.
    bool findNearestPoly(Vec3 center, Vec3 half, PolyRef& ref, Vec3& out) const override {
        ref = 0;
        if (!query_) return false;
        float c[3] = {center.x, center.y, center.z}, e[3] = {half.x, half.y, half.z}, r[3];
        dtPolyRef found = 0;
        // Detour reports success even when the box holds no polygon, and then leaves the ref at 0,
        // so both have to be checked.
        if (dtStatusFailed(query_->findNearestPoly(c, e, &filter_, &found, r)) || !found) return false;
        ref = found;
        out = {r[0], r[1], r[2]};
        return true;
    }
    bool closestPointOnPoly(PolyRef ref, Vec3 p, Vec3& out) const override {
        if (!query_) return false;
        float c[3] = {p.x, p.y, p.z}, q[3];
        if (dtStatusFailed(query_->closestPointOnPoly(ref, c, q, nullptr))) return false;
        out = {q[0], q[1], q[2]};
        return true;
    }
    // A ref taken before its tile was rebuilt fails here, since removing a tile changes the salt
    // stored in its refs.
    bool isValidPolyRef(PolyRef ref) const override { return mesh_ && ref && mesh_->isValidPolyRef(ref); }

    // True means that some path was found, not that it arrives: when end can't be reached, Detour
    // succeeds with a path to the nearest polygon it got to. Compare path.back() with end to tell
    // the two apart. On failure path is empty.
    bool findPath(PolyRef start, PolyRef end, Vec3 from, Vec3 to, std::vector<PolyRef>& path,
                  int maxPath) const override {
        path.assign(static_cast<size_t>(maxPath), 0);
        float sp[3] = {from.x, from.y, from.z}, ep[3] = {to.x, to.y, to.z};
        int n = 0;
        if (!query_ || dtStatusFailed(query_->findPath(start, end, sp, ep, &filter_, path.data(), &n, maxPath))) n = 0;
        path.resize(static_cast<size_t>(n));
        return n > 0;
    }
    // Pulls the polygon path from findPath tight into corner points. An empty path fails. The
    // first corner is from, moved onto the first polygon if it lies outside it, and the end is
    // likewise held to the last polygon.
    bool findStraightPath(Vec3 from, Vec3 to, const std::vector<PolyRef>& path, std::vector<Vec3>& corners,
                          int maxCorners) const override {
        corners.clear();
        std::vector<float> straight(static_cast<size_t>(maxCorners) * 3);
        float sp[3] = {from.x, from.y, from.z}, ep[3] = {to.x, to.y, to.z};
        int n = 0;
        if (!query_ || dtStatusFailed(query_->findStraightPath(sp, ep, path.data(), static_cast<int>(path.size()),
                                                               straight.data(), nullptr, nullptr, &n, maxCorners)))
            return false;
        for (int i = 0; i < n; ++i) corners.push_back({straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]});
        return true;
    }

    // Flattens the polygon graph: the neighbours of refs[i] are links[firstLink[i]] up to, but not
    // including, links[firstLink[i + 1]]. Two polygons with 2 and 1 links give firstLink = {0, 2,
    // 3}. The links are refs, not indices into refs. Without a mesh all three vectors are empty.
    void polygons(std::vector<PolyRef>& refs, std::vector<int>& firstLink, std::vector<PolyRef>& links) const override {
        refs.clear();
        firstLink.clear();
        links.clear();
        if (!mesh_) return;
        const dtNavMesh& m = *mesh_;
        for (int t = 0; t < m.getMaxTiles(); ++t) {
            const dtMeshTile* tile = m.getTile(t);
            if (!tile || !tile->header) continue;
            dtPolyRef base = m.getPolyRefBase(tile);
            for (int i = 0; i < tile->header->polyCount; ++i) {
                // The polygon index sits in the lowest bits of a ref and is zero in the base, so
                // an OR is enough.
                refs.push_back(base | static_cast<dtPolyRef>(i));
                firstLink.push_back(static_cast<int>(links.size()));
                for (unsigned k = tile->polys[i].firstLink; k != DT_NULL_LINK; k = tile->links[k].next)
                    links.push_back(tile->links[k].ref);
            }
        }
        // One closing entry, so the last polygon's range has an end like the others.
        firstLink.push_back(static_cast<int>(links.size()));
    }

    // Returns the slot that the other agent methods take, or -1 when the crowd is full.
    int addAgent(Vec3 at, const AgentParams& a) override {
        dtCrowdAgentParams p = toDetour(a);
        float pos[3] = {at.x, at.y, at.z};
        return crowd_->addAgent(pos, &p);
    }
    void removeAgent(int slot) override { crowd_->removeAgent(slot); }
    void updateAgent(int slot, const AgentParams& a) override {
        dtCrowdAgentParams p = toDetour(a);
        crowd_->updateAgentParameters(slot, &p);
    }
    // This just records the request: the crowd works out the route during later update calls.
    void requestMoveTarget(int slot, PolyRef ref, Vec3 at) override {
        float p[3] = {at.x, at.y, at.z};
        crowd_->requestMoveTarget(slot, ref, p);
    }
    void resetMoveTarget(int slot) override { crowd_->resetMoveTarget(slot); }
    void update(float dt) override { crowd_->update(dt, nullptr); }

    AgentView agent(int slot) const override {
        const dtCrowdAgent& ag = *crowd_->getAgent(slot);
        AgentView v;
        v.pos = {ag.npos[0], ag.npos[1], ag.npos[2]};
        v.vel = {ag.vel[0], ag.vel[1], ag.vel[2]};
        v.target = {ag.targetPos[0], ag.targetPos[1], ag.targetPos[2]};
        // The clamp keeps the loop inside both corner arrays.
        v.ncorners = std::clamp(ag.ncorners, 0, kAgentCorners);
        for (int i = 0; i < v.ncorners; ++i)
            v.corners[i] = {ag.cornerVerts[i * 3], ag.cornerVerts[i * 3 + 1], ag.cornerVerts[i * 3 + 2]};
        // The end flag can sit on the last corner alone, so with 3 corners cornerFlags[2] is read.
        // The count is tested first, because with none the index would be -1.
        v.endInSight = v.ncorners > 0 && (ag.cornerFlags[v.ncorners - 1] & DT_STRAIGHTPATH_END);
        v.neighbours = ag.nneis;
        return v;
    }
    // 0 when the agent's corridor is empty.
    PolyRef agentPoly(int slot) const override { return crowd_->getAgent(slot)->corridor.getFirstPoly(); }
    // Moves along the mesh surface towards want and stops at its edges. The corridor's resulting
    // position is copied back to npos, because the next update moves on from npos and would
    // otherwise undo the slide.
    void slideAgent(int slot, Vec3 want) override {
        dtCrowdAgent* ag = crowd_->getEditableAgent(slot);
        float w[3] = {want.x, want.y, want.z};
        ag->corridor.movePosition(w, query_, &filter_);
        dtVcopy(ag->npos, ag->corridor.getPos());
    }
    // Puts the agent on another polygon without giving up its slot. The corridor shrinks to that
    // one polygon, the cached walls of the old place are dropped, and the walking state lets the
    // crowd steer it again. Velocity and move target are not touched.
    void resetAgentAt(int slot, PolyRef ref, Vec3 p) override {
        dtCrowdAgent* ag = crowd_->getEditableAgent(slot);
        float at[3] = {p.x, p.y, p.z};
        ag->corridor.reset(ref, at);
        dtVcopy(ag->npos, at);
        ag->boundary.reset();
        ag->state = DT_CROWDAGENT_STATE_WALKING;
    }

private:
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    dtCrowd* crowd_ = nullptr;
    // Default settings: it passes polygons with at least one flag set, which is why buildTile
    // flags them.
    dtQueryFilter filter_;
    std::vector<float> verts_;
    std::vector<int> tris_;
    // One area per triangle of tris_, matched by index.
    std::vector<unsigned char> areas_;
};

TileOutcome Detour::buildTile(int tx, int tz, const TileConfig& c, const std::vector<Cut>& cuts, const char*& stage) {
    // The old tile goes first, so after Empty, Failed or NotLoaded this place has no polygons.
    // Refs into the old tile stop being valid.
    if (dtTileRef old = mesh_->getTileRefAt(tx, tz, 0)) mesh_->removeTile(old, nullptr, nullptr);
    BuildContext ctx;
    rcHeightfield* hf = rcAllocHeightfield();
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcContourSet* cset = rcAllocContourSet();
    rcPolyMesh* pmesh = rcAllocPolyMesh();
    rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
    // Used on each way out once the buffers exist. Recast's free functions accept null, so it also
    // works after a partly failed allocation.
    auto cleanup = [&] {
        rcFreeHeightField(hf);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    };
    auto fail = [&](const char* what) {
        stage = what;
        cleanup();
        return TileOutcome::Failed;
    };
    if (!hf || !chf || !cset || !pmesh || !dmesh) return fail("allocation");
    if (!rcCreateHeightfield(&ctx, *hf, c.width, c.height, c.bmin, c.bmax, c.cs, c.ch)) return fail("the height field");
    int nverts = static_cast<int>(verts_.size() / 3), ntris = static_cast<int>(tris_.size() / 3);
    if (!rcRasterizeTriangles(&ctx, verts_.data(), nverts, tris_.data(), areas_.data(), ntris, *hf, c.walkableClimb))
        return fail("rasterising the floors");
    // The order counts: this filter can make a low step walkable again, and the next two then
    // remove spans beside a drop or with too little headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, c.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, c.walkableHeight, c.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, c.walkableHeight, *hf);
    if (!rcBuildCompactHeightfield(&ctx, c.walkableHeight, c.walkableClimb, *hf, *chf))
        return fail("the compact height field");
    // Cuts are blanked before the erosion below, so that agents keep their radius away from them
    // just as from walls. Each is a convex outline, blocked between hmin and hmax.
    for (const Cut& k : cuts)
        rcMarkConvexPolyArea(&ctx, k.verts.data(), static_cast<int>(k.verts.size() / 3), k.hmin, k.hmax, RC_NULL_AREA,
                             *chf);
    if (!rcErodeWalkableArea(&ctx, c.walkableRadius, *chf)) return fail("keeping the radius off the walls");
    // Layer regions, not watershed ones: no distance field, a third of the tile's time, and on flat floors cut by
    // boxes the polygons are as good.
    if (!rcBuildLayerRegions(&ctx, *chf, c.borderSize, c.minRegionArea)) return fail("the regions");
    if (!rcBuildContours(&ctx, *chf, c.maxSimplificationError, c.maxEdgeLen, *cset)) return fail("the contours");
    if (!rcBuildPolyMesh(&ctx, *cset, c.maxVertsPerPoly, *pmesh)) return fail("the polygons");
    if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, c.detailSampleDist, c.detailSampleMaxError, *dmesh))
        return fail("the detail mesh");
    // Has to be settled before dtCreateNavMeshData, which refuses a mesh without polygons: bare
    // ground would be reported as a failure.
    if (pmesh->npolys == 0) {  // nothing walkable here
        cleanup();
        return TileOutcome::Empty;
    }
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = kWalkFlag;

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // These three are in world units, unlike the walkable values in c used above, which count
    // cells.
    params.walkableHeight = c.agentHeight;
    params.walkableRadius = c.agentRadius;
    params.walkableClimb = c.maxClimb;
    params.tileX = tx;
    params.tileY = tz;
    params.tileLayer = 0;
    rcVcopy(params.bmin, pmesh->bmin);  // the tile's own bounds: the contours drop the border
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = c.cs;
    params.ch = c.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) return fail("the navigation data");
    // params points into pmesh and dmesh, so they can't be freed until the data has been packed
    // into its own block.
    cleanup();
    // The flag hands data to the mesh, which frees it with the tile. That happens on success
    // alone, so a refused tile, for example when the tile slots are full, is freed here.
    if (dtStatusFailed(mesh_->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
        dtFree(data);
        return TileOutcome::NotLoaded;
    }
    return TileOutcome::Built;
}

}  // namespace

// navigation_web.cpp defines this function too, so a program links one of the two.
std::unique_ptr<Backend> Backend::make() { return std::make_unique<Detour>(); }

}  // namespace dw::nav
