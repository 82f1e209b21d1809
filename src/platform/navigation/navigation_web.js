// The browser's navigation back end: Recast/Detour as the npm package @recast-navigation/core ships it (its own
// WebAssembly module), driven from navigation_web.cpp. Linked with --pre-js, so it shares the game module's scope:
// HEAPF32 and friends below are the game's memory; R.HEAP* is the package's.
//
// Loading, before main runs (a run dependency holds it back):
// - in the browser it is imported from recast/ beside the game's script, where the web game's build copies it
//   (cmake/WebGame.cmake): core.mjs and recast-navigation.wasm.js, which fetches its .wasm beside it.
//   A page that loads it otherwise sets globalThis.deskworkRecast (or Module.recastNavigation) to the core module,
//   or to a promise of it, before the game's script runs.
// - under node it is imported from the project's web/node_modules (found above this script, or on NODE_PATH).
// Without it the game runs with navigation off (agents stand still, with a warning), as with a failed build.

// Where the game's script came from: recast/ lies beside it. Known only while the script first runs.
var deskworkNavScript = typeof document != 'undefined' && document.currentScript ? document.currentScript.src : null;

// One of these per navigation service (per world); what the package gives is shared through the prototype.
var deskworkNav = {
  core: null,
  R: null,  // the package's raw module
  tmp: null,
  instances: new Map(),
  nextId: 1,
  create() {
    const id = this.nextId++;
    this.instances.set(id, Object.assign(Object.create(this),
                                         {mesh: null, query: null, crowd: null, filter: null, floors: null}));
    return id;
  },
  at(id) { return this.instances.get(id); },
  destroy(id) {
    const nav = this.instances.get(id);
    if (!nav) return;
    nav.release();
    nav.freeFloors();
    this.instances.delete(id);
  },

  // Typed views of the game's memory.
  f32(ptr, n) { return HEAPF32.subarray(ptr >> 2, (ptr >> 2) + n); },
  i32(ptr, n) { return HEAP32.subarray(ptr >> 2, (ptr >> 2) + n); },
  vec(ptr) { return [HEAPF32[ptr >> 2], HEAPF32[(ptr >> 2) + 1], HEAPF32[(ptr >> 2) + 2]]; },
  putVec(ptr, v) {
    HEAPF32[ptr >> 2] = v[0];
    HEAPF32[(ptr >> 2) + 1] = v[1];
    HEAPF32[(ptr >> 2) + 2] = v[2];
  },
  isNull(o) { return !o || this.R.getPointer(o) === 0; },
  failed(status) { return this.core.Raw.Detour.statusFailed(status); },

  // Arrays in the package's memory, filled from ours.
  floatArray(src) {
    const a = new this.R.FloatArray();
    a.resize(src.length);
    new Float32Array(this.R.HEAPF32.buffer, a.getDataPointer(), src.length).set(src);
    return a;
  },
  intArray(src) {
    const a = new this.R.IntArray();
    a.resize(src.length);
    new Int32Array(this.R.HEAP32.buffer, a.getDataPointer(), src.length).set(src);
    return a;
  },

  async load() {
    let core = Module['recastNavigation'] || globalThis.deskworkRecast;
    if (!core && typeof process == 'object' && process.versions && process.versions.node) {
      const path = require('path'), fs = require('fs'), url = require('url');
      let file = null;
      for (let dir = __dirname; !file; ) {
        const here = path.join(dir, 'web', 'node_modules', '@recast-navigation', 'core', 'dist', 'index.mjs');
        if (fs.existsSync(here)) file = here;
        const up = path.dirname(dir);
        if (up === dir) break;
        dir = up;
      }
      if (!file) file = require.resolve('@recast-navigation/core');
      core = import(url.pathToFileURL(file).href);
    }
    let wasm;
    if (!core) {
      const base = new URL('recast/', deskworkNavScript || location.href).href;
      core = import(base + 'core.mjs');
      wasm = (await import(base + 'recast-navigation.wasm.js')).default;
    }
    core = await core;
    await core.init(wasm);
    deskworkNav.core = core;
    deskworkNav.R = core.Raw.Module;
    deskworkNav.tmp = {
      ref: new this.R.UnsignedIntRef(),
      point: new this.R.Vec3(),
      over: new this.R.BoolRef(),
      count: new this.R.IntRef(),
      visited: new this.R.UnsignedIntArray(),
    };
    deskworkNav.tmp.visited.resize(16);
  },

  release() {
    if (!this.R) return;
    if (this.crowd) this.core.Raw.Detour.freeCrowd(this.crowd);
    if (this.query) this.query.destroy();
    if (this.mesh) this.mesh.destroy();
    if (this.filter) this.R.destroy(this.filter);
    this.crowd = this.query = this.mesh = this.filter = null;
  },

  initMesh(originPtr, tileWidth, maxTiles, maxPolys) {
    if (!this.R) return false;
    this.release();
    const p = new this.R.dtNavMeshParams();
    const o = this.vec(originPtr);
    for (let i = 0; i < 3; ++i) p.set_orig(i, o[i]);
    p.set_tileWidth(tileWidth);
    p.set_tileHeight(tileWidth);
    p.set_maxTiles(maxTiles);
    p.set_maxPolys(maxPolys);
    this.mesh = new this.R.NavMesh();
    const ok = this.mesh.initTiled(p);
    this.R.destroy(p);
    if (!ok) this.release();
    return ok;
  },

  freeFloors() {
    if (!this.floors) return;
    for (const a of [this.floors.verts, this.floors.tris, this.floors.areas]) {
      a.free();
      this.R.destroy(a);
    }
    this.floors = null;
  },

  setFloors(vertsPtr, nverts, trisPtr, ntris, slope) {
    if (!this.R) return;
    this.freeFloors();
    const verts = this.floatArray(this.f32(vertsPtr, nverts * 3));
    const tris = this.intArray(this.i32(trisPtr, ntris * 3));
    const areas = new this.R.UnsignedCharArray();
    areas.resize(ntris);
    new Uint8Array(this.R.HEAPU8.buffer, areas.getDataPointer(), ntris).fill(0);
    const ctx = new this.R.rcContext();
    this.core.Raw.Recast.markWalkableTriangles(ctx, slope, verts, nverts, tris, ntris, areas);
    this.R.destroy(ctx);
    this.floors = {verts, tris, areas, nverts, ntris};
  },

  // The tile's configuration as navigation_web.cpp packs it, and its cuts: (count, hmin, hmax, x y z...) each.
  unpackTile(cfgPtr, cutsPtr, cutsLen) {
    const v = this.f32(cfgPtr, 24);
    const c = {
      cs: v[0], ch: v[1], walkableHeight: v[2], walkableClimb: v[3], walkableRadius: v[4], maxEdgeLen: v[5],
      maxSimplificationError: v[6], minRegionArea: v[7], mergeRegionArea: v[8], maxVertsPerPoly: v[9],
      detailSampleDist: v[10], detailSampleMaxError: v[11], borderSize: v[12], width: v[13], height: v[14],
      bmin: [v[15], v[16], v[17]], bmax: [v[18], v[19], v[20]], agentHeight: v[21], agentRadius: v[22],
      maxClimb: v[23],
    };
    const flat = this.f32(cutsPtr, cutsLen), cuts = [];
    for (let i = 0; i < cutsLen; ) {
      const n = flat[i];
      cuts.push({hmin: flat[i + 1], hmax: flat[i + 2], verts: flat.slice(i + 3, i + 3 + n * 3)});
      i += 3 + n * 3;
    }
    return {c, cuts};
  },

  // Returns 0 built, 1 empty, 2 failed (the stage's number in *stagePtr), 3 not loaded.
  buildTile(tx, tz, cfgPtr, cutsPtr, cutsLen, stagePtr) {
    const {c, cuts} = this.unpackTile(cfgPtr, cutsPtr, cutsLen);
    const R = this.R, Rc = this.core.Raw.Recast, M = this.mesh;
    // Results the bindings return by value live in their own storage: they are read, never destroyed.
    const oldRef = M.getTileRefAt(tx, tz, 0);
    if (oldRef) M.removeTile(oldRef);
    const ctx = new R.rcContext();
    const hf = Rc.allocHeightfield(), chf = Rc.allocCompactHeightfield(), cset = Rc.allocContourSet();
    const pmesh = Rc.allocPolyMesh(), dmesh = Rc.allocPolyMeshDetail();
    const cleanup = () => {
      Rc.freeHeightfield(hf);
      Rc.freeCompactHeightfield(chf);
      Rc.freeContourSet(cset);
      Rc.freePolyMesh(pmesh);
      Rc.freePolyMeshDetail(dmesh);
      R.destroy(ctx);
    };
    const fail = (stage) => {
      HEAP32[stagePtr >> 2] = stage;
      cleanup();
      return 2;
    };
    const f = this.floors;
    if (!Rc.createHeightfield(ctx, hf, c.width, c.height, c.bmin, c.bmax, c.cs, c.ch)) return fail(1);
    if (!Rc.rasterizeTriangles(ctx, f.verts, f.nverts, f.tris, f.areas, f.ntris, hf, c.walkableClimb)) return fail(2);
    Rc.filterLowHangingWalkableObstacles(ctx, c.walkableClimb, hf);
    Rc.filterLedgeSpans(ctx, c.walkableHeight, c.walkableClimb, hf);
    Rc.filterWalkableLowHeightSpans(ctx, c.walkableHeight, hf);
    if (!Rc.buildCompactHeightfield(ctx, c.walkableHeight, c.walkableClimb, hf, chf)) return fail(3);
    for (const k of cuts) {
      const v = this.floatArray(k.verts);
      Rc.markConvexPolyArea(ctx, v, k.verts.length / 3, k.hmin, k.hmax, 0, chf);
      v.free();
      R.destroy(v);
    }
    if (!Rc.erodeWalkableArea(ctx, c.walkableRadius, chf)) return fail(4);
    // Layer regions, as natively (navigation_detour.cpp says why).
    if (!Rc.buildLayerRegions(ctx, chf, c.borderSize, c.minRegionArea)) return fail(6);
    if (!Rc.buildContours(ctx, chf, c.maxSimplificationError, c.maxEdgeLen, cset, R.RC_CONTOUR_TESS_WALL_EDGES))
      return fail(7);
    if (!Rc.buildPolyMesh(ctx, cset, c.maxVertsPerPoly, pmesh)) return fail(8);
    if (!Rc.buildPolyMeshDetail(ctx, pmesh, chf, c.detailSampleDist, c.detailSampleMaxError, dmesh)) return fail(9);
    const npolys = pmesh.get_npolys();
    if (npolys === 0) {
      cleanup();
      return 1;
    }
    for (let i = 0; i < npolys; ++i) pmesh.set_flags(i, 1);  // the default query filter rejects flag 0

    const params = new R.dtNavMeshCreateParams();
    const builder = this.core.Raw.DetourNavMeshBuilder;
    builder.setPolyMeshCreateParams(params, pmesh);
    builder.setPolyMeshDetailCreateParams(params, dmesh);
    params.set_walkableHeight(c.agentHeight);
    params.set_walkableRadius(c.agentRadius);
    params.set_walkableClimb(c.maxClimb);
    params.set_tileX(tx);
    params.set_tileY(tz);
    params.set_tileLayer(0);
    for (let i = 0; i < 3; ++i) {  // the tile's own bounds: the contours drop the border
      params.set_bmin(i, pmesh.get_bmin(i));
      params.set_bmax(i, pmesh.get_bmax(i));
    }
    params.set_cs(c.cs);
    params.set_ch(c.ch);
    params.set_buildBvTree(true);
    const made = builder.createNavMeshData(params);
    R.destroy(params);
    if (!made.get_success()) return fail(10);
    cleanup();
    // The mesh owns the tile's data from here (it frees it with the tile).
    const data = made.get_navMeshData();
    if (this.failed(M.addTile(data, R.DT_TILE_FREE_DATA, 0, this.tmp.ref))) {
      data.free();
      return 3;
    }
    return 0;
  },

  anyPolygons() {
    if (!this.mesh) return false;
    for (let i = 0; i < this.mesh.getMaxTiles(); ++i) {
      const t = this.mesh.getTile(i);
      if (this.isNull(t)) continue;
      const h = t.get_header();
      if (!this.isNull(h) && h.get_polyCount() > 0) return true;
    }
    return false;
  },

  initCrowd(maxNodes, maxAgents, maxAgentRadius, avoidancePtr, kinds) {
    const R = this.R;
    this.query = new R.NavMeshQuery();
    this.filter = new R.dtQueryFilter();
    this.crowd = this.core.Raw.Detour.allocCrowd();
    if (this.failed(this.query.init(this.mesh, maxNodes)) || this.isNull(this.crowd) ||
        !this.crowd.init(maxAgents, maxAgentRadius, this.mesh.getNavMesh())) {
      if (this.isNull(this.crowd)) this.crowd = null;
      this.release();
      return false;
    }
    // Ten numbers a kind: six settings, then four counts.
    const a = this.f32(avoidancePtr, kinds * 10);
    for (let i = 0; i < kinds; ++i) {
      const p = new R.dtObstacleAvoidanceParams(), v = a.subarray(i * 10, i * 10 + 10);
      p.set_velBias(v[0]);
      p.set_weightDesVel(v[1]);
      p.set_weightCurVel(v[2]);
      p.set_weightSide(v[3]);
      p.set_weightToi(v[4]);
      p.set_horizTime(v[5]);
      p.set_gridSize(v[6]);
      p.set_adaptiveDivs(v[7]);
      p.set_adaptiveRings(v[8]);
      p.set_adaptiveDepth(v[9]);
      this.crowd.setObstacleAvoidanceParams(i, p);
      R.destroy(p);
    }
    return true;
  },

  findNearestPoly(centerPtr, halfPtr, refPtr, outPtr) {
    if (!this.query) return false;
    const t = this.tmp;
    const status = this.query.findNearestPoly(this.vec(centerPtr), this.vec(halfPtr), this.filter, t.ref, t.point, t.over);
    const ref = t.ref.get_value() >>> 0;
    if (this.failed(status) || !ref) return false;
    HEAPU32[refPtr >> 2] = ref;
    this.putVec(outPtr, [t.point.get_x(), t.point.get_y(), t.point.get_z()]);
    return true;
  },

  closestPointOnPoly(ref, pPtr, outPtr) {
    if (!this.query) return false;
    const t = this.tmp;
    if (this.failed(this.query.closestPointOnPoly(ref, this.vec(pPtr), t.point, t.over))) return false;
    this.putVec(outPtr, [t.point.get_x(), t.point.get_y(), t.point.get_z()]);
    return true;
  },

  isValidPolyRef(ref) { return !!this.mesh && ref !== 0 && this.mesh.isValidPolyRef(ref); },

  findPath(start, end, fromPtr, toPtr, pathPtr, maxPath) {
    if (!this.query) return 0;
    const path = new this.R.UnsignedIntArray();
    path.resize(maxPath);
    const status = this.query.findPath(start, end, this.vec(fromPtr), this.vec(toPtr), this.filter, path, maxPath);
    let n = this.failed(status) ? 0 : Math.min(path.get_size(), maxPath);
    const view = new Uint32Array(this.R.HEAPU32.buffer, path.getDataPointer(), n);
    HEAPU32.set(view, pathPtr >> 2);
    path.free();
    this.R.destroy(path);
    return n;
  },

  findStraightPath(fromPtr, toPtr, pathPtr, npath, outPtr, maxCorners) {
    if (!this.query) return -1;
    const R = this.R;
    const polys = new R.UnsignedIntArray();
    polys.resize(npath);
    new Uint32Array(R.HEAPU32.buffer, polys.getDataPointer(), npath).set(HEAPU32.subarray(pathPtr >> 2, (pathPtr >> 2) + npath));
    const straight = new R.FloatArray(), flags = new R.UnsignedCharArray(), refs = new R.UnsignedIntArray();
    straight.resize(maxCorners * 3);
    flags.resize(maxCorners);
    refs.resize(maxCorners);
    const status = this.query.findStraightPath(this.vec(fromPtr), this.vec(toPtr), polys, straight, flags, refs,
                                               this.tmp.count, maxCorners, 0);
    let n = -1;
    if (!this.failed(status)) {
      n = Math.min(this.tmp.count.get_value(), maxCorners);
      HEAPF32.set(new Float32Array(R.HEAPF32.buffer, straight.getDataPointer(), n * 3), outPtr >> 2);
    }
    for (const a of [polys, straight, flags, refs]) {
      a.free();
      R.destroy(a);
    }
    return n;
  },

  // Every polygon and its links, kept until copied out by polygonsCopy.
  polygonsCount(countsPtr) {
    const refs = [], first = [], links = [];
    const M = this.mesh, nullLink = this.core.Raw.Detour.NULL_LINK >>> 0;
    for (let t = 0; M && t < M.getMaxTiles(); ++t) {
      const tile = M.getTile(t);
      if (this.isNull(tile)) continue;
      const h = tile.get_header();
      if (this.isNull(h)) continue;
      const base = M.getPolyRefBase(tile) >>> 0, count = h.get_polyCount();
      for (let i = 0; i < count; ++i) {
        refs.push((base | i) >>> 0);
        first.push(links.length);
        for (let k = tile.get_polys(i).get_firstLink() >>> 0; k !== nullLink; ) {
          const link = tile.get_links(k);
          links.push(link.get_ref() >>> 0);
          k = link.get_next() >>> 0;
        }
      }
    }
    first.push(links.length);
    this.graph = {refs, first, links};
    HEAP32[countsPtr >> 2] = refs.length;
    HEAP32[(countsPtr >> 2) + 1] = links.length;
  },
  polygonsCopy(refsPtr, firstPtr, linksPtr) {
    const g = this.graph;
    HEAPU32.set(g.refs, refsPtr >> 2);
    HEAP32.set(g.first, firstPtr >> 2);
    HEAPU32.set(g.links, linksPtr >> 2);
    this.graph = null;
  },

  agentParams(ptr) {
    const v = this.f32(ptr, 9), p = new this.R.dtCrowdAgentParams();
    p.set_radius(v[0]);
    p.set_height(v[1]);
    p.set_maxAcceleration(v[2]);
    p.set_maxSpeed(v[3]);
    p.set_collisionQueryRange(v[4]);
    p.set_pathOptimizationRange(v[5]);
    p.set_separationWeight(v[6]);
    p.set_obstacleAvoidanceType(v[7]);
    // Detour's update flags, as navigation.cpp chose them for this step.
    p.set_updateFlags(v[8]);
    p.set_queryFilterType(0);
    return p;
  },
  addAgent(atPtr, paramsPtr) {
    const p = this.agentParams(paramsPtr);
    const slot = this.crowd.addAgent(this.vec(atPtr), p);
    this.R.destroy(p);
    return slot;
  },
  updateAgent(slot, paramsPtr) {
    const p = this.agentParams(paramsPtr);
    this.crowd.updateAgentParameters(slot, p);
    this.R.destroy(p);
  },

  // Position, velocity, target (nine numbers), corner count, whether the last is the path's end, four corners, and
  // the count of neighbours the last update found.
  agent(slot, outPtr) {
    const ag = this.crowd.getAgent(slot), o = outPtr >> 2;
    for (let i = 0; i < 3; ++i) {
      HEAPF32[o + i] = ag.get_npos(i);
      HEAPF32[o + 3 + i] = ag.get_vel(i);
      HEAPF32[o + 6 + i] = ag.get_targetPos(i);
    }
    const n = Math.max(0, Math.min(ag.get_ncorners(), 4));
    HEAPF32[o + 9] = n;
    HEAPF32[o + 10] = n > 0 && (ag.get_cornerFlags(n - 1) & this.R.DT_STRAIGHTPATH_END) ? 1 : 0;
    for (let i = 0; i < n * 3; ++i) HEAPF32[o + 11 + i] = ag.get_cornerVerts(i);
    HEAPF32[o + 23] = ag.get_nneis();
  },

  // The first polygon of the agent's corridor. The bindings give no accessor for it: it is read from the
  // corridor itself (its position and target, then the path's pointer and length).
  agentPoly(slot) {
    const corridor = this.R.getPointer(this.crowd.getAgent(slot).get_corridor());
    const path = this.R.HEAPU32[(corridor + 24) >> 2], npath = this.R.HEAP32[(corridor + 28) >> 2];
    return npath > 0 && path ? this.R.HEAPU32[path >> 2] : 0;
  },

  // The bindings have no corridor move: the agent slides along the surface from where it stands, and the crowd's
  // next update brings its corridor along (it moves the corridor to the agent's position every step).
  slideAgent(slot, wantPtr) {
    const ag = this.crowd.getEditableAgent(slot), t = this.tmp;
    const from = [ag.get_npos(0), ag.get_npos(1), ag.get_npos(2)];
    const status = this.query.moveAlongSurface(this.agentPoly(slot), from, this.vec(wantPtr), this.filter, t.point,
                                               t.visited, 16);
    if (this.failed(status)) return;
    ag.set_npos(0, t.point.get_x());
    ag.set_npos(1, t.point.get_y());
    ag.set_npos(2, t.point.get_z());
  },

  resetAgentAt(slot, ref, atPtr) {
    const ag = this.crowd.getEditableAgent(slot), at = this.vec(atPtr);
    ag.get_corridor().reset(ref, at);
    for (let i = 0; i < 3; ++i) ag.set_npos(i, at[i]);
    ag.get_boundary().reset();
    ag.set_state(this.R.DT_CROWDAGENT_STATE_WALKING);
  },
};

Module['deskworkNav'] = deskworkNav;
Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function () {
  addRunDependency('recast-navigation');
  deskworkNav.load().then(
    () => removeRunDependency('recast-navigation'),
    (e) => {
      console.warn('navigation: @recast-navigation could not be loaded (' + e + '); agents will stand still');
      deskworkNav.R = null;
      removeRunDependency('recast-navigation');
    });
});
