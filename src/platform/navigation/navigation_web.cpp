// The browser's back end: the same Recast/Detour, as the npm package's own WebAssembly module, reached through the
// JavaScript in navigation_web.js. Numbers cross as flat arrays in our memory; refs are 32-bit on both sides.
#include <emscripten.h>

#include <algorithm>

#include "platform/navigation/nav_backend.hpp"

namespace dw::nav {

namespace {

// clang-format off
EM_JS(int, js_create, (), { return Module.deskworkNav.create(); });
// Ends the JavaScript object behind the id, whereas js_release keeps the id usable for another
// initMesh.
EM_JS(void, js_destroy, (int id), { Module.deskworkNav.destroy(id); });
EM_JS(void, js_release, (int id), { Module.deskworkNav.at(id).release(); });
EM_JS(bool, js_init_mesh, (int id, const float* origin, float tileWidth, int maxTiles, int maxPolys), {
    return Module.deskworkNav.at(id).initMesh(origin, tileWidth, maxTiles, maxPolys);
});
EM_JS(void, js_set_floors, (int id, const float* verts, int nverts, const int* tris, int ntris, float slope), {
    Module.deskworkNav.at(id).setFloors(verts, nverts, tris, ntris, slope);
});
// Returns an outcome code and, for a failure, writes the index of the failed step through stage.
// Both are decoded in Web::buildTile.
EM_JS(int, js_build_tile, (int id, int tx, int tz, const float* cfg, const float* cuts, int cutsLen, int* stage), {
    return Module.deskworkNav.at(id).buildTile(tx, tz, cfg, cuts, cutsLen, stage);
});
EM_JS(bool, js_any_polygons, (int id), { return Module.deskworkNav.at(id).anyPolygons(); });
EM_JS(bool, js_init_crowd, (int id, int maxNodes, int maxAgents, float maxRadius, const float* avoidance, int kinds), {
    return Module.deskworkNav.at(id).initCrowd(maxNodes, maxAgents, maxRadius, avoidance, kinds);
});
// The crowd is an object or nothing on the JavaScript side; the double negation makes a plain
// boolean of it.
EM_JS(bool, js_has_crowd, (int id), { return !!Module.deskworkNav.at(id).crowd; });
EM_JS(bool, js_find_nearest_poly, (int id, const float* center, const float* half, uint32_t* ref, float* out), {
    return Module.deskworkNav.at(id).findNearestPoly(center, half, ref, out);
});
// JavaScript receives a 32-bit integer as signed. The shift by zero makes it unsigned again: ref
// 0x80000001 arrives as -2147483647 and becomes 2147483649. Without it, refs with the top bit set
// would not match. The other functions that take a ref do the same.
EM_JS(bool, js_closest_point_on_poly, (int id, uint32_t ref, const float* p, float* out), {
    return Module.deskworkNav.at(id).closestPointOnPoly(ref >>> 0, p, out);
});
EM_JS(bool, js_is_valid_poly_ref, (int id, uint32_t ref), { return Module.deskworkNav.at(id).isValidPolyRef(ref >>> 0); });
EM_JS(int, js_find_path, (int id, uint32_t start, uint32_t end, const float* from, const float* to, uint32_t* path, int max), {
    return Module.deskworkNav.at(id).findPath(start >>> 0, end >>> 0, from, to, path, max);
});
EM_JS(int, js_find_straight_path, (int id, const float* from, const float* to, const uint32_t* path, int npath, float* out,
                                   int max), {
    return Module.deskworkNav.at(id).findStraightPath(from, to, path, npath, out, max);
});
// First half of a two-step read: the counts let our side size its vectors before js_polygons_copy
// writes into them.
EM_JS(void, js_polygons_count, (int id, int* counts), { Module.deskworkNav.at(id).polygonsCount(counts); });
EM_JS(void, js_polygons_copy, (int id, uint32_t* refs, int* first, uint32_t* links), {
    Module.deskworkNav.at(id).polygonsCopy(refs, first, links);
});
EM_JS(int, js_add_agent, (int id, const float* at, const float* params), { return Module.deskworkNav.at(id).addAgent(at, params); });
// Goes straight to the crowd, as do the move target and update calls, so a crowd must exist.
EM_JS(void, js_remove_agent, (int id, int slot), { Module.deskworkNav.at(id).crowd.removeAgent(slot); });
EM_JS(void, js_update_agent, (int id, int slot, const float* params), { Module.deskworkNav.at(id).updateAgent(slot, params); });
// The crowd is called directly here, so the address of the three floats is first turned into a
// vector by nav.vec.
EM_JS(void, js_request_move_target, (int id, int slot, uint32_t ref, const float* at), {
    var nav = Module.deskworkNav.at(id);
    nav.crowd.requestMoveTarget(slot, ref >>> 0, nav.vec(at));
});
EM_JS(void, js_reset_move_target, (int id, int slot), { Module.deskworkNav.at(id).crowd.resetMoveTarget(slot); });
EM_JS(void, js_update, (int id, float dt), { Module.deskworkNav.at(id).crowd.update(dt, null); });
EM_JS(void, js_agent, (int id, int slot, float* out), { Module.deskworkNav.at(id).agent(slot, out); });
// No shift is needed on the way out: the conversion to a 32-bit integer keeps the same bits, and
// our side reads them as unsigned.
EM_JS(uint32_t, js_agent_poly, (int id, int slot), { return Module.deskworkNav.at(id).agentPoly(slot); });
EM_JS(void, js_slide_agent, (int id, int slot, const float* want), { Module.deskworkNav.at(id).slideAgent(slot, want); });
EM_JS(void, js_reset_agent_at, (int id, int slot, uint32_t ref, const float* at), {
    Module.deskworkNav.at(id).resetAgentAt(slot, ref >>> 0, at);
});
// clang-format on

const char* const kStages[] = {"allocation",
                               "the height field",
                               "rasterising the floors",
                               "the compact height field",
                               "keeping the radius off the walls",
                               "the distance field",
                               "the regions",
                               "the contours",
                               "the polygons",
                               "the detail mesh",
                               "the navigation data"};

// Gives a Vec3 an address that JavaScript can read three consecutive floats from. Keep it in a
// named local, so that it lives until the call returns.
struct Floats3 {
    float v[3];
    explicit Floats3(Vec3 p) : v{p.x, p.y, p.z} {}
};

// The order is a contract with the JavaScript side, so a new field has to be added in both places.
// Note that avoidanceType comes before updateFlags. Both are integers sent as floats, which is
// exact up to 2^24. Taking the array by reference makes a buffer of another size a compile error.
void packParams(const AgentParams& p, float (&out)[9]) {
    out[0] = p.radius;
    out[1] = p.height;
    out[2] = p.maxAcceleration;
    out[3] = p.maxSpeed;
    out[4] = p.collisionQueryRange;
    out[5] = p.pathOptimizationRange;
    out[6] = p.separationWeight;
    out[7] = static_cast<float>(p.avoidanceType);
    out[8] = static_cast<float>(p.updateFlags);
}

// Holds nothing but an id: the mesh, the floors and the crowd live in the JavaScript object it
// names. Each method packs its arguments into flat arrays, makes one call or two, and unpacks the
// result. The call order is the same as for the native back end.
class Web final : public Backend {
public:
    ~Web() override { js_destroy(id_); }
    void release() override { js_release(id_); }

    bool initMesh(Vec3 origin, float tileWidth, int maxTiles, int maxPolys) override {
        Floats3 o(origin);
        return js_init_mesh(id_, o.v, tileWidth, maxTiles, maxPolys);
    }
    void setFloors(const std::vector<float>& verts, const std::vector<int>& tris, float slopeAngle) override {
        // The counts are of vertices and triangles, not of array elements: 12 floats are sent as 4
        // vertices.
        js_set_floors(id_, verts.data(), static_cast<int>(verts.size() / 3), tris.data(),
                      static_cast<int>(tris.size() / 3), slopeAngle);
    }
    TileOutcome buildTile(int tx, int tz, const TileConfig& c, const std::vector<Cut>& cuts,
                          const char*& stage) override {
        // The positions are fixed by the reader in JavaScript: bmin starts at 15, bmax at 18, and
        // the agent's sizes in world units at 21. Integers travel as floats so that one array
        // carries everything. mergeRegionArea is sent here although the native build has no use
        // for it.
        const float cfg[24] = {c.cs,
                               c.ch,
                               static_cast<float>(c.walkableHeight),
                               static_cast<float>(c.walkableClimb),
                               static_cast<float>(c.walkableRadius),
                               static_cast<float>(c.maxEdgeLen),
                               c.maxSimplificationError,
                               static_cast<float>(c.minRegionArea),
                               static_cast<float>(c.mergeRegionArea),
                               static_cast<float>(c.maxVertsPerPoly),
                               c.detailSampleDist,
                               c.detailSampleMaxError,
                               static_cast<float>(c.borderSize),
                               static_cast<float>(c.width),
                               static_cast<float>(c.height),
                               c.bmin[0],
                               c.bmin[1],
                               c.bmin[2],
                               c.bmax[0],
                               c.bmax[1],
                               c.bmax[2],
                               c.agentHeight,
                               c.agentRadius,
                               c.maxClimb};
        std::vector<float> flat;
        for (const Cut& k : cuts) {
            // Each cut starts with its vertex count, so the reader can tell where the next one
            // begins. A cut with four corners takes 3 + 4 * 3 = 15 floats, so a second one would
            // start at index 15. No cuts means a length of 0.
            flat.insert(flat.end(), {static_cast<float>(k.verts.size() / 3), k.hmin, k.hmax});
            flat.insert(flat.end(), k.verts.begin(), k.verts.end());
        }
        int failed = 0;
        switch (js_build_tile(id_, tx, tz, cfg, flat.data(), static_cast<int>(flat.size()), &failed)) {
            case 0: return TileOutcome::Built;
            case 1: return TileOutcome::Empty;
            case 3: return TileOutcome::NotLoaded;
            // Any other code counts as a failure. The clamp keeps an unexpected step number inside
            // the table: with 11 names, 14 would give the last one. The names must stay in the
            // order of the numbers used in JavaScript. stage is left alone for the other outcomes.
            default:
                stage = kStages[std::clamp(failed, 0, static_cast<int>(std::size(kStages)) - 1)];
                return TileOutcome::Failed;
        }
    }
    bool anyPolygons() const override { return js_any_polygons(id_); }
    bool initCrowd(int maxNodes, int maxAgents, float maxAgentRadius,
                   const AvoidanceParams (&avoidance)[kAvoidanceKinds]) override {
        // Ten floats per kind, one kind after another, so kind 2 starts at index 20. The number of
        // kinds is passed along, but the ten is agreed with the JavaScript side.
        float packed[kAvoidanceKinds * 10];
        for (int i = 0; i < kAvoidanceKinds; ++i) {
            const AvoidanceParams& a = avoidance[i];
            const float v[10] = {a.velBias,
                                 a.weightDesVel,
                                 a.weightCurVel,
                                 a.weightSide,
                                 a.weightToi,
                                 a.horizTime,
                                 static_cast<float>(a.gridSize),
                                 static_cast<float>(a.adaptiveDivs),
                                 static_cast<float>(a.adaptiveRings),
                                 static_cast<float>(a.adaptiveDepth)};
            std::copy(v, v + 10, packed + i * 10);
        }
        return js_init_crowd(id_, maxNodes, maxAgents, maxAgentRadius, packed, kAvoidanceKinds);
    }
    bool hasCrowd() const override { return js_has_crowd(id_); }

    bool findNearestPoly(Vec3 center, Vec3 half, PolyRef& ref, Vec3& out) const override {
        // Cleared first, so a failed search leaves 0, as in the native back end. JavaScript writes
        // straight into ref, which works because PolyRef is a 32-bit unsigned integer.
        ref = 0;
        Floats3 c(center), h(half);
        float r[3];
        // r has no values until the call succeeds, so out is filled after the check.
        if (!js_find_nearest_poly(id_, c.v, h.v, &ref, r)) return false;
        out = {r[0], r[1], r[2]};
        return true;
    }
    bool closestPointOnPoly(PolyRef ref, Vec3 p, Vec3& out) const override {
        Floats3 c(p);
        float r[3];
        if (!js_closest_point_on_poly(id_, ref, c.v, r)) return false;
        out = {r[0], r[1], r[2]};
        return true;
    }
    // 0 is no polygon, so it is answered without crossing into JavaScript.
    bool isValidPolyRef(PolyRef ref) const override { return ref && js_is_valid_poly_ref(id_, ref); }
    bool findPath(PolyRef start, PolyRef end, Vec3 from, Vec3 to, std::vector<PolyRef>& path,
                  int maxPath) const override {
        path.assign(static_cast<size_t>(maxPath), 0);
        Floats3 f(from), t(to);
        int n = js_find_path(id_, start, end, f.v, t.v, path.data(), maxPath);
        // The count comes from the other side, so it is held to 0..maxPath before the resize: -1
        // gives an empty path and a false result, not a huge size.
        path.resize(static_cast<size_t>(std::clamp(n, 0, maxPath)));
        return !path.empty();
    }
    bool findStraightPath(Vec3 from, Vec3 to, const std::vector<PolyRef>& path, std::vector<Vec3>& corners,
                          int maxCorners) const override {
        corners.clear();
        std::vector<float> out(static_cast<size_t>(maxCorners) * 3);
        Floats3 f(from), t(to);
        int n =
            js_find_straight_path(id_, f.v, t.v, path.data(), static_cast<int>(path.size()), out.data(), maxCorners);
        // A negative count is the failure signal. Zero is not: it returns true with no corners.
        if (n < 0) return false;
        for (int i = 0; i < n; ++i) corners.push_back({out[i * 3], out[i * 3 + 1], out[i * 3 + 2]});
        return true;
    }
    // Produces the same layout as the native back end. The mesh must not change between the two
    // calls, since the copy writes as many elements as the count promised.
    void polygons(std::vector<PolyRef>& refs, std::vector<int>& firstLink, std::vector<PolyRef>& links) const override {
        int counts[2] = {0, 0};
        js_polygons_count(id_, counts);
        refs.assign(static_cast<size_t>(counts[0]), 0);
        // One entry more than there are polygons, for the closing offset. Even with no polygons
        // there is room for it.
        firstLink.assign(static_cast<size_t>(counts[0]) + 1, 0);
        links.assign(static_cast<size_t>(counts[1]), 0);
        js_polygons_copy(id_, refs.data(), firstLink.data(), links.data());
    }

    // The number returned by JavaScript is the slot to pass to the other agent methods.
    int addAgent(Vec3 at, const AgentParams& p) override {
        Floats3 a(at);
        float packed[9];
        packParams(p, packed);
        return js_add_agent(id_, a.v, packed);
    }
    void removeAgent(int slot) override { js_remove_agent(id_, slot); }
    void updateAgent(int slot, const AgentParams& p) override {
        float packed[9];
        packParams(p, packed);
        js_update_agent(id_, slot, packed);
    }
    void requestMoveTarget(int slot, PolyRef ref, Vec3 at) override {
        Floats3 a(at);
        js_request_move_target(id_, slot, ref, a.v);
    }
    void resetMoveTarget(int slot) override { js_reset_move_target(id_, slot); }
    void update(float dt) override { js_update(id_, dt); }
    AgentView agent(int slot) const override {
        // Position, velocity and target take 0 to 8, the corner count 9, the end flag 10, then the
        // corners, and the neighbour count comes last. With 4 corners that is 24 floats, the last
        // at index 23. Starting from zeros keeps unwritten corners defined.
        float o[12 + kAgentCorners * 3] = {};
        js_agent(id_, slot, o);
        AgentView v;
        v.pos = {o[0], o[1], o[2]};
        v.vel = {o[3], o[4], o[5]};
        v.target = {o[6], o[7], o[8]};
        // Limits the loop below to the corners that v and o have room for, whatever count arrives.
        v.ncorners = std::clamp(static_cast<int>(o[9]), 0, kAgentCorners);
        v.endInSight = o[10] != 0;
        // Corner 0 is at 11 to 13, corner 1 at 14 to 16, and so on.
        for (int i = 0; i < v.ncorners; ++i) v.corners[i] = {o[11 + i * 3], o[12 + i * 3], o[13 + i * 3]};
        // Its place depends on the maximum number of corners, not on ncorners, so it does not move
        // from agent to agent.
        v.neighbours = static_cast<int>(o[11 + kAgentCorners * 3]);
        return v;
    }
    PolyRef agentPoly(int slot) const override { return js_agent_poly(id_, slot); }
    void slideAgent(int slot, Vec3 want) override {
        Floats3 w(want);
        js_slide_agent(id_, slot, w.v);
    }
    void resetAgentAt(int slot, PolyRef ref, Vec3 at) override {
        Floats3 a(at);
        js_reset_agent_at(id_, slot, ref, a.v);
    }

private:
    // Taken while the object is constructed, so Module.deskworkNav has to be set up before
    // Backend::make is called. The destructor gives it back, so each id must have a single owner.
    int id_ = js_create();
};

}  // namespace

std::unique_ptr<Backend> Backend::make() { return std::make_unique<Web>(); }

}  // namespace dw::nav
