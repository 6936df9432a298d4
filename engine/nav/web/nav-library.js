// The navigation library for the web build: the same steps as engine/nav/NavMeshDetour.cpp takes with
// Debian's native Recast & Detour, through the WebAssembly build's JavaScript API
// (globalThis.lootlineRecast, loaded by nav-pre.js). Meshes live here, named by a handle.
mergeInto(LibraryManager.library, {
  $LootlineNav: {
    meshes: {},
    next: 1,
    lib: function () {
      return globalThis.lootlineRecast;
    },
    vec: function (ptr) {
      return { x: HEAPF32[ptr >> 2], y: HEAPF32[(ptr >> 2) + 1], z: HEAPF32[(ptr >> 2) + 2] };
    },
    // The straight path from `start` to `end` along `polys` (at most `max` corners), handed to
    // `use` (null when the query fails); its arrays are freed afterwards.
    withStraightPath: function (query, start, end, polys, max, use) {
      var straight = query.findStraightPath(start, end, polys, { maxStraightPathPoints: max });
      try {
        return use(straight.success ? straight : null);
      } finally {
        straight.straightPath.destroy();
        straight.straightPathFlags.destroy();
        straight.straightPathRefs.destroy();
      }
    },
    put: function (ptr, v) {
      HEAPF32[ptr >> 2] = v.x;
      HEAPF32[(ptr >> 2) + 1] = v.y;
      HEAPF32[(ptr >> 2) + 2] = v.z;
    },
  },

  // Bakes from the JSON text the C++ side prepared (NavBakeInput). Answers a handle > 0, or
  // -status (NavBakeStatus) with the reason written into `message`. `info` receives the polygon
  // count and the bounds (7 floats).
  lootline_nav_bake__deps: ["$LootlineNav"],
  lootline_nav_bake: function (jsonPtr, info, message, capacity) {
    var R = LootlineNav.lib();
    var input = JSON.parse(UTF8ToString(jsonPtr));
    var made = [];
    var keep = function (o) { made.push(o); return o; };
    var cleanup = function () {
      for (var i = made.length - 1; i >= 0; --i) {
        var o = made[i];
        if (o.free) o.free(); else if (o.destroy) o.destroy();
      }
    };
    var fail = function (status, text) {
      cleanup();
      stringToUTF8(text, message, capacity);
      return -status;
    };
    var FAILED = 5, NOTHING = 3, TOO_LARGE = 4;
    var c = input.cfg;
    var ctx = keep(new R.RecastBuildContext());
    var hf = R.allocHeightfield();
    made.push({ free: function () { R.freeHeightfield(hf); } });
    if (!R.createHeightfield(ctx, hf, c.width, c.height, c.bmin, c.bmax, c.cs, c.ch))
      return fail(FAILED, "could not create the heightfield");
    var nv = input.verts.length / 3, nt = input.tris.length / 3;
    var va = keep(new R.VerticesArray()); va.copy(input.verts);
    var ta = keep(new R.TrianglesArray()); ta.copy(input.tris);
    var areas = keep(new R.TriangleAreasArray()); areas.resize(nt);
    for (var i = 0; i < nt; ++i) areas.set(i, 0);
    R.markWalkableTriangles(ctx, c.walkableSlopeAngle, va, nv, ta, nt, areas);
    if (!R.rasterizeTriangles(ctx, va, nv, ta, areas, nt, hf, c.walkableClimb))
      return fail(FAILED, "could not rasterise the floors");
    if (input.obstacleTris.length > 0) {
      var ont = input.obstacleTris.length / 3;
      var ova = keep(new R.VerticesArray()); ova.copy(input.obstacleVerts);
      var ota = keep(new R.TrianglesArray()); ota.copy(input.obstacleTris);
      var oareas = keep(new R.TriangleAreasArray()); oareas.resize(ont);
      for (var j = 0; j < ont; ++j) oareas.set(j, 0);
      if (!R.rasterizeTriangles(ctx, ova, input.obstacleVerts.length / 3, ota, oareas, ont, hf, c.walkableClimb))
        return fail(FAILED, "could not rasterise the obstacles");
    }
    R.filterLowHangingWalkableObstacles(ctx, c.walkableClimb, hf);
    R.filterWalkableLowHeightSpans(ctx, c.walkableHeight, hf);
    var chf = R.allocCompactHeightfield();
    made.push({ free: function () { R.freeCompactHeightfield(chf); } });
    if (!R.buildCompactHeightfield(ctx, c.walkableHeight, c.walkableClimb, hf, chf))
      return fail(FAILED, "could not compact the heightfield");
    for (var k = 0; k < input.carves.length; ++k) {
      var carve = input.carves[k];
      var cv = keep(new R.VerticesArray()); cv.copy(carve.verts);
      R.markConvexPolyArea(ctx, cv, carve.verts.length / 3, carve.minY, carve.maxY, R.Recast.RC_NULL_AREA, chf);
    }
    if (!R.erodeWalkableArea(ctx, c.walkableRadius, chf)) return fail(FAILED, "could not erode the walkable area");
    if (!R.buildDistanceField(ctx, chf)) return fail(FAILED, "could not build the distance field");
    if (!R.buildRegions(ctx, chf, 0, c.minRegionArea, c.mergeRegionArea)) return fail(FAILED, "could not build regions");
    var cset = R.allocContourSet();
    made.push({ free: function () { R.freeContourSet(cset); } });
    if (!R.buildContours(ctx, chf, c.maxSimplificationError, c.maxEdgeLen, cset, R.Recast.RC_CONTOUR_TESS_WALL_EDGES))
      return fail(FAILED, "could not trace contours");
    if (cset.nconts() === 0) return fail(NOTHING, "nothing walkable is left after carving");
    var pmesh = R.allocPolyMesh();
    made.push({ free: function () { R.freePolyMesh(pmesh); } });
    if (!R.buildPolyMesh(ctx, cset, c.maxVertsPerPoly, pmesh)) return fail(FAILED, "could not build polygons");
    if (pmesh.npolys() === 0) return fail(NOTHING, "nothing walkable is left after carving");
    if (pmesh.nverts() >= 0xffff) return fail(TOO_LARGE, "the mesh has too many vertices; use a larger cell size");
    var dmesh = R.allocPolyMeshDetail();
    made.push({ free: function () { R.freePolyMeshDetail(dmesh); } });
    if (!R.buildPolyMeshDetail(ctx, pmesh, chf, c.detailSampleDist, c.detailSampleMaxError, dmesh))
      return fail(FAILED, "could not build the height detail");
    for (var p = 0; p < pmesh.npolys(); ++p) pmesh.setFlags(p, pmesh.areas(p) === R.Recast.RC_WALKABLE_AREA ? 1 : 0);
    var params = keep(new R.NavMeshCreateParams());
    params.setPolyMeshCreateParams(pmesh);
    params.setPolyMeshDetailCreateParams(dmesh);
    params.setWalkableHeight(input.agentHeight);
    params.setWalkableRadius(input.agentRadius);
    params.setWalkableClimb(input.maxClimb);
    params.setCellSize(c.cs);
    params.setCellHeight(c.ch);
    params.setBuildBvTree(true);
    var created = R.createNavMeshData(params);
    if (!created.success) return fail(FAILED, "could not pack the navigation mesh");
    var navMesh = new R.NavMesh();
    if (!navMesh.initSolo(created.navMeshData)) {
      navMesh.destroy();
      return fail(FAILED, "could not initialise the navigation mesh");
    }
    var query = new R.NavMeshQuery(navMesh, { maxNodes: 2048 });
    query.defaultFilter.includeFlags = 1;
    query.defaultFilter.excludeFlags = 0;
    var bmin = pmesh.bmin(), bmax = pmesh.bmax();
    var header = navMesh.getTile(0).header();
    HEAPF32[info >> 2] = header ? header.polyCount() : 0;
    var b = [bmin.x, bmin.y, bmin.z, bmax.x, bmax.y, bmax.z];
    for (var q = 0; q < 6; ++q) HEAPF32[(info >> 2) + 1 + q] = b[q];
    cleanup();
    var handle = LootlineNav.next++;
    LootlineNav.meshes[handle] = { navMesh: navMesh, query: query };
    return handle;
  },

  lootline_nav_free__deps: ["$LootlineNav"],
  lootline_nav_free: function (handle) {
    var m = LootlineNav.meshes[handle];
    if (!m) return;
    m.query.destroy();
    m.navMesh.destroy();
    delete LootlineNav.meshes[handle];
  },

  // The nearest polygon within the box of half size `extents` around `point`: its reference (0:
  // none); `out` gets the nearest point and whether the point lies over the polygon (4 floats).
  lootline_nav_nearest__deps: ["$LootlineNav"],
  lootline_nav_nearest: function (handle, point, extents, out) {
    var m = LootlineNav.meshes[handle];
    if (!m) return 0;
    var r = m.query.findNearestPoly(LootlineNav.vec(point), { halfExtents: LootlineNav.vec(extents) });
    if (!r.success || !r.nearestRef) return 0;
    LootlineNav.put(out, r.nearestPoint);
    HEAPF32[(out >> 2) + 3] = r.isOverPoly ? 1 : 0;
    return r.nearestRef;
  },

  // The corners of the walk from `from` on polygon `startRef` to `to` on `endRef` (the ends
  // NavMesh::FindPath snapped), or to the point of the last polygon reached nearest to `to`; up
  // to `max` corners into `out` (3 floats each). Answers the count (0: no path).
  lootline_nav_path__deps: ["$LootlineNav"],
  lootline_nav_path: function (handle, startRef, from, endRef, to, out, max) {
    var m = LootlineNav.meshes[handle];
    if (!m) return 0;
    var a = LootlineNav.vec(from), b = LootlineNav.vec(to);
    var found = m.query.findPath(startRef, endRef, a, b, { maxPathPolys: 512 });
    var polys = found.polys;
    try {
      if (!found.success || polys.size === 0) return 0;
      // A partial path ends in the last polygon reached: aim at its nearest point to the goal.
      var end = b;
      var last = polys.get(polys.size - 1);
      if (last !== endRef) {
        var closest = m.query.closestPointOnPoly(last, b);
        if (closest.success) end = closest.closestPoint;
      }
      return LootlineNav.withStraightPath(m.query, a, end, polys, 256, function (straight) {
        if (!straight) return 0;
        var n = Math.min(straight.straightPathCount, max);
        for (var i = 0; i < n * 3; ++i) HEAPF32[(out >> 2) + i] = straight.straightPath.get(i);
        return n;
      });
    } finally {
      polys.destroy();
    }
  },

  // The walkable surface as triangles (9 floats each) into `out` when it holds `capacity` floats;
  // answers the number of floats.
  lootline_nav_triangles__deps: ["$LootlineNav"],
  lootline_nav_triangles: function (handle, out, capacity) {
    var m = LootlineNav.meshes[handle];
    if (!m) return 0;
    var tile = m.navMesh.getTile(0);
    var header = tile.header();
    if (!header) return 0;
    var floats = [];
    for (var i = 0; i < header.polyCount(); ++i) {
      var poly = tile.polys(i);
      if (poly.getType() !== 0) continue;  // ground polygons only
      var pd = tile.detailMeshes(i);
      for (var j = 0; j < pd.triCount(); ++j) {
        var t = (pd.triBase() + j) * 4;
        for (var k = 0; k < 3; ++k) {
          var v = tile.detailTris(t + k);
          var base = v < poly.vertCount() ? poly.verts(v) * 3 : (pd.vertBase() + v - poly.vertCount()) * 3;
          var read = v < poly.vertCount() ? function (x) { return tile.verts(x); } : function (x) { return tile.detailVerts(x); };
          floats.push(read(base), read(base + 1), read(base + 2));
        }
      }
    }
    if (floats.length <= capacity) for (var f = 0; f < floats.length; ++f) HEAPF32[(out >> 2) + f] = floats[f];
    return floats.length;
  },
});

// The crowd (dtCrowd of the WebAssembly build), in the same settings as engine/nav/NavCrowdDetour.cpp.
// The binding has no path corridor calls beyond reset: sliding a target re-plans instead, holding
// a pushed agent puts it back by teleport, and a fresh path starts at the agent's nearest polygon.
mergeInto(LibraryManager.library, {
  $LootlineCrowd__deps: ["$LootlineNav"],
  $LootlineCrowd: {
    crowds: {},
    next: 1,
    params: function (radius, height, acceleration, speed) {
      var M = LootlineNav.lib().Raw.Module;
      var p = new M.dtCrowdAgentParams();
      p.set_radius(radius);
      p.set_height(height);
      p.set_maxAcceleration(acceleration);
      p.set_maxSpeed(speed);
      p.set_collisionQueryRange(radius * 12);
      p.set_pathOptimizationRange(radius * 30);
      p.set_separationWeight(0);
      p.set_updateFlags(1 | 2 | 8 | 16);  // anticipate turns, avoid, optimise visibility and topology
      p.set_obstacleAvoidanceType(0);
      p.set_queryFilterType(0);
      return p;
    },
    arr: function (ptr) {
      return [HEAPF32[ptr >> 2], HEAPF32[(ptr >> 2) + 1], HEAPF32[(ptr >> 2) + 2]];
    },
    agent: function (h, slot) {
      return LootlineCrowd.crowds[h].raw.getEditableAgent(slot);
    },
  },

  lootline_crowd_create__deps: ["$LootlineCrowd"],
  lootline_crowd_create: function (meshHandle, capacity, maxRadius) {
    var R = LootlineNav.lib();
    var m = LootlineNav.meshes[meshHandle];
    if (!m) return 0;
    var raw = R.Raw.Detour.allocCrowd();
    if (!raw.init(capacity, maxRadius, m.navMesh.raw.getNavMesh())) {
      R.Raw.Detour.freeCrowd(raw);
      return 0;
    }
    var oa = raw.getObstacleAvoidanceParams(0);
    oa.set_velBias(0.5);
    oa.set_adaptiveDivs(7);
    oa.set_adaptiveRings(2);
    oa.set_adaptiveDepth(3);
    oa.set_weightSide(0.1);
    raw.setObstacleAvoidanceParams(0, oa);
    var filter = raw.getEditableFilter(0);
    filter.setIncludeFlags(1);
    filter.setExcludeFlags(0);
    var h = LootlineCrowd.next++;
    LootlineCrowd.crowds[h] = { raw: raw, mesh: m };
    return h;
  },

  lootline_crowd_free__deps: ["$LootlineCrowd"],
  lootline_crowd_free: function (h) {
    var c = LootlineCrowd.crowds[h];
    if (!c) return;
    LootlineNav.lib().Raw.Detour.freeCrowd(c.raw);
    delete LootlineCrowd.crowds[h];
  },

  lootline_crowd_add__deps: ["$LootlineCrowd"],
  lootline_crowd_add: function (h, pos, radius, height, acceleration, speed) {
    var c = LootlineCrowd.crowds[h];
    var p = LootlineCrowd.params(radius, height, acceleration, speed);
    var idx = c.raw.addAgent(LootlineCrowd.arr(pos), p);
    LootlineNav.lib().Raw.destroy(p);
    if (idx < 0) return -1;
    if (c.raw.getAgent(idx).get_state() === 0) {  // invalid: not on the mesh
      c.raw.removeAgent(idx);
      return -1;
    }
    return idx;
  },

  lootline_crowd_remove__deps: ["$LootlineCrowd"],
  lootline_crowd_remove: function (h, slot) {
    LootlineCrowd.crowds[h].raw.removeAgent(slot);
  },

  lootline_crowd_params__deps: ["$LootlineCrowd"],
  lootline_crowd_params: function (h, slot, radius, height, acceleration, speed) {
    var p = LootlineCrowd.params(radius, height, acceleration, speed);
    LootlineCrowd.crowds[h].raw.updateAgentParameters(slot, p);
    LootlineNav.lib().Raw.destroy(p);
  },

  lootline_crowd_target__deps: ["$LootlineCrowd"],
  lootline_crowd_target: function (h, slot, ref, pos) {
    LootlineCrowd.crowds[h].raw.requestMoveTarget(slot, ref, LootlineCrowd.arr(pos));
  },

  lootline_crowd_velocity__deps: ["$LootlineCrowd"],
  lootline_crowd_velocity: function (h, slot, vel) {
    LootlineCrowd.crowds[h].raw.requestMoveVelocity(slot, LootlineCrowd.arr(vel));
  },

  lootline_crowd_halt__deps: ["$LootlineCrowd"],
  lootline_crowd_halt: function (h, slot) {
    var c = LootlineCrowd.crowds[h];
    c.raw.requestMoveVelocity(slot, [0, 0, 0]);
    var ag = c.raw.getEditableAgent(slot);
    for (var i = 0; i < 3; ++i) {
      ag.set_vel(i, 0);
      ag.set_nvel(i, 0);
      ag.set_dvel(i, 0);
    }
    ag.set_desiredSpeed(0);
  },

  lootline_crowd_set_velocity__deps: ["$LootlineCrowd"],
  lootline_crowd_set_velocity: function (h, slot, vel) {
    var ag = LootlineCrowd.agent(h, slot);
    var v = LootlineCrowd.arr(vel);
    for (var i = 0; i < 3; ++i) ag.set_vel(i, v[i]);
  },

  lootline_crowd_avoidance__deps: ["$LootlineCrowd"],
  lootline_crowd_avoidance: function (h, slot, on) {
    var params = LootlineCrowd.agent(h, slot).get_params();
    var flags = params.get_updateFlags();
    params.set_updateFlags(on ? flags | 2 : flags & ~2);
  },

  lootline_crowd_hold__deps: ["$LootlineCrowd"],
  lootline_crowd_hold: function (h, slot, pos) {
    var c = LootlineCrowd.crowds[h];
    var R = LootlineNav.lib();
    R.Raw.CrowdUtils.agentTeleport(c.raw, slot, LootlineCrowd.arr(pos), [0.5, 1, 0.5], c.raw.getFilter(0));
  },

  lootline_crowd_path_length__deps: ["$LootlineCrowd"],
  lootline_crowd_path_length: function (h, slot, ref, target) {
    var c = LootlineCrowd.crowds[h];
    var q = c.mesh.query;
    var ag = c.raw.getAgent(slot);
    var here = { x: ag.get_npos(0), y: ag.get_npos(1), z: ag.get_npos(2) };
    var start = q.findNearestPoly(here, { halfExtents: { x: 0.5, y: 1, z: 0.5 } });
    if (!start.success || !start.nearestRef) return Infinity;
    var goal = LootlineNav.vec(target);
    var found = q.findPath(start.nearestRef, ref, here, goal, { maxPathPolys: 256 });
    var polys = found.polys;
    try {
      if (!found.success || polys.size === 0 || polys.get(polys.size - 1) !== ref) return Infinity;
      return LootlineNav.withStraightPath(q, here, goal, polys, 64, function (straight) {
        if (!straight) return Infinity;
        var length = 0, px = here.x, pz = here.z;
        for (var i = 0; i < straight.straightPathCount; ++i) {
          var x = straight.straightPath.get(i * 3), z = straight.straightPath.get(i * 3 + 2);
          length += Math.hypot(x - px, z - pz);
          px = x;
          pz = z;
        }
        return length;
      });
    } finally {
      polys.destroy();
    }
  },

  lootline_crowd_update__deps: ["$LootlineCrowd"],
  lootline_crowd_update: function (h, dt) {
    LootlineCrowd.crowds[h].raw.update(dt, null);
  },

  // The agent's position and velocity, its target state and neighbour count (8 floats).
  lootline_crowd_read__deps: ["$LootlineCrowd"],
  lootline_crowd_read: function (h, slot, out) {
    var ag = LootlineCrowd.crowds[h].raw.getAgent(slot);
    var o = out >> 2;
    for (var i = 0; i < 3; ++i) {
      HEAPF32[o + i] = ag.get_npos(i);
      HEAPF32[o + 3 + i] = ag.get_vel(i);
    }
    HEAPF32[o + 6] = ag.get_targetState();
    HEAPF32[o + 7] = ag.get_nneis();
  },

  lootline_crowd_corners__deps: ["$LootlineCrowd"],
  lootline_crowd_corners: function (h, slot, toEnd) {
    var ag = LootlineCrowd.crowds[h].raw.getAgent(slot);
    var n = ag.get_ncorners();
    if (ag.get_targetState() !== 2 || n === 0) return Infinity;
    if (toEnd && !(ag.get_cornerFlags(n - 1) & 2)) return Infinity;
    var length = 0, px = ag.get_npos(0), pz = ag.get_npos(2);
    for (var i = 0; i < n; ++i) {
      var x = ag.get_cornerVerts(i * 3), z = ag.get_cornerVerts(i * 3 + 2);
      length += Math.hypot(x - px, z - pz);
      px = x;
      pz = z;
    }
    return length;
  },
});
