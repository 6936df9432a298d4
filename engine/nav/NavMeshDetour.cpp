// The desktop backend: Debian's native Recast & Detour bake the mesh and answer its queries.
#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/nav/internal/NavBakeInput.h"
#include "engine/nav/internal/NavMeshDetour.h"

namespace lootline {

namespace {

// Debian's Recast asserts on a null context, and the base one swallows every message.
class BakeContext : public rcContext {
public:
    // Messages stay enabled, since Bake needs the error text; timers are switched off because
    // nothing here reads them.
    explicit BakeContext(Log* log) : rcContext(true), log_(log) { enableTimer(false); }
    // The latest error's text, which Bake appends to its failure messages; empty until Recast
    // reports one.
    std::string lastError;

protected:
    // Progress messages are dropped; warnings and errors both go to the log as warnings. A
    // negative length is raised to 0, since the cast to size_t would make it enormous.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_PROGRESS) return;
        std::string text(msg, static_cast<size_t>(std::max(len, 0)));
        if (category == RC_LOG_ERROR) lastError = text;
        if (log_) log_->Warn("navigation bake: " + text);
    }

private:
    // Borrowed, and may be null; errors are still kept in lastError then.
    Log* log_;
};

// Frees a Recast object when it leaves scope, so the many early returns of Bake need no clean-up
// of their own. A failed allocation is held as null, which the callers test through operator bool
// before use. Copying is deleted because two owners would free the same object twice.
template <typename T, void (*Free)(T*)>
struct Owned {
    T* p = nullptr;
    explicit Owned(T* ptr) : p(ptr) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { Free(p); }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    explicit operator bool() const { return p != nullptr; }
};

using Heightfield = Owned<rcHeightfield, rcFreeHeightField>;
using CompactHeightfield = Owned<rcCompactHeightfield, rcFreeCompactHeightfield>;
using ContourSet = Owned<rcContourSet, rcFreeContourSet>;
using PolyMesh = Owned<rcPolyMesh, rcFreePolyMesh>;
using PolyMeshDetail = Owned<rcPolyMeshDetail, rcFreePolyMeshDetail>;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bake

std::unique_ptr<NavMeshLibrary> NavMeshLibrary::Bake(const NavBakeInput& in, Log* log, NavBakeResult& failure) {
    // Records the reason in `failure` and answers nullptr, which converts to the empty unique_ptr
    // Bake returns, so each failing step is a single return statement.
    const auto refuse = [&failure](NavBakeStatus status, std::string message) {
        failure = Fail(status, std::move(message));
        return nullptr;
    };
    const NavBakeSettings& settings = in.settings;
    BakeContext ctx(log);
    const float cs = in.cs, ch = in.ch;
    const int nv = static_cast<int>(in.verts.size() / 3);
    const int nt = static_cast<int>(in.tris.size() / 3);
    // The sizes were worked out in `in` and are only copied. Fields left at zero include the
    // border and tile size: the whole level is baked as one tile, which is why the other methods
    // look at tile 0.
    rcConfig cfg{};
    cfg.cs = cs;
    cfg.ch = ch;
    cfg.walkableSlopeAngle = in.walkableSlopeAngle;
    cfg.walkableHeight = in.walkableHeight;
    cfg.walkableClimb = in.walkableClimb;
    cfg.walkableRadius = in.walkableRadius;
    cfg.maxEdgeLen = in.maxEdgeLen;
    cfg.maxSimplificationError = in.maxSimplificationError;
    cfg.minRegionArea = in.minRegionArea;
    cfg.mergeRegionArea = in.mergeRegionArea;
    cfg.maxVertsPerPoly = in.maxVertsPerPoly;
    cfg.detailSampleDist = in.detailSampleDist;
    cfg.detailSampleMaxError = in.detailSampleMaxError;
    rcVcopy(cfg.bmin, in.bmin);
    rcVcopy(cfg.bmax, in.bmax);
    cfg.width = in.width;
    cfg.height = in.height;

    Heightfield solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cs, ch))
        return refuse(NavBakeStatus::Failed, "could not create the heightfield: " + ctx.lastError);

    {
        // Triangles start as not walkable and only those facing up within the slope limit are
        // marked. The rest are rasterised all the same: a steep or downward face still fills space
        // and takes headroom from the floor below it.
        std::vector<unsigned char> areas(static_cast<size_t>(nt), RC_NULL_AREA);
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, in.verts.data(), nv, in.tris.data(), nt, areas.data());
        if (!rcRasterizeTriangles(&ctx, in.verts.data(), nv, in.tris.data(), areas.data(), nt, *solid,
                                  cfg.walkableClimb))
            return refuse(NavBakeStatus::Failed, "could not rasterise the floors: " + ctx.lastError);
    }
    if (!in.obstacleTris.empty()) {
        const int ont = static_cast<int>(in.obstacleTris.size() / 3);
        // Obstacle triangles go into the same heightfield with the null area, so they count as
        // solid matter and not as floor.
        std::vector<unsigned char> areas(static_cast<size_t>(ont), RC_NULL_AREA);
        if (!rcRasterizeTriangles(&ctx, in.obstacleVerts.data(), static_cast<int>(in.obstacleVerts.size() / 3),
                                  in.obstacleTris.data(), areas.data(), ont, *solid, cfg.walkableClimb))
            return refuse(NavBakeStatus::Failed, "could not rasterise the obstacles: " + ctx.lastError);
    }

    // No ledge filter: erosion already keeps the radius from a drop (a missing or unconnected
    // neighbour is an edge), and the filter would take one more cell off every floor edge.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    // Takes the walkable mark from floors with too little room above. It runs after the filter
    // before it, because that one can mark further spans walkable and they need the headroom test
    // too.
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    // Turns the solid spans into the open space above them, with neighbours linked where the step
    // is within the climb. Carving, erosion and regions all work on this form.
    CompactHeightfield chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return refuse(NavBakeStatus::Failed, "could not compact the heightfield: " + ctx.lastError);
    // Carve before eroding, so that the radius is kept from obstacles as from edges.
    for (const NavBakeInput::Carve& c : in.carves)
        rcMarkConvexPolyArea(&ctx, c.verts.data(), static_cast<int>(c.verts.size() / 3), c.minY, c.maxY, RC_NULL_AREA,
                             *chf);
    // The radius is counted in cells here. Erosion measures from cells that are already
    // unwalkable, so anything carved after this step would get no margin.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        return refuse(NavBakeStatus::Failed, "could not erode the walkable area: " + ctx.lastError);

    // Watershed regions give the tidiest polygons for a corridor of boxes, and at these sizes
    // cost a few milliseconds.
    if (!rcBuildDistanceField(&ctx, *chf))
        return refuse(NavBakeStatus::Failed, "could not build the distance field: " + ctx.lastError);
    // The 0 is the border size, which a single tile does not need. Small isolated regions are
    // dropped and small ones with neighbours are merged where possible.
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return refuse(NavBakeStatus::Failed, "could not build regions: " + ctx.lastError);

    ContourSet cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return refuse(NavBakeStatus::Failed, "could not trace contours: " + ctx.lastError);
    // Recast reports success for an empty result, so emptiness is tested separately and answered
    // as NothingWalkable, not as a failure of the library. The same holds for the polygon count
    // below.
    if (cset->nconts == 0)
        return refuse(NavBakeStatus::NothingWalkable, "nothing walkable is left after carving");

    PolyMesh pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        return refuse(NavBakeStatus::Failed, "could not build polygons: " + ctx.lastError);
    if (pmesh->npolys == 0)
        return refuse(NavBakeStatus::NothingWalkable, "nothing walkable is left after carving");
    // Vertex indices are 16 bits wide and Detour refuses 0xffff vertices or more. Testing here
    // gives the caller a reason and a remedy: 65534 vertices pass, 65535 are refused.
    if (pmesh->nverts >= 0xffff)
        return refuse(NavBakeStatus::TooLarge, "the mesh has too many vertices; use a larger cell size");

    // The polygons are flat outlines on the cell grid; the detail mesh adds triangles that follow
    // the real floor height. Nearest and Triangles depend on it for heights.
    PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return refuse(NavBakeStatus::Failed, "could not build the height detail: " + ctx.lastError);

    // Recast leaves the flags to its user, and Detour's filter passes a polygon only if it has an
    // included flag. Without this loop every query would find nothing.
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;

    // Zeroed first, which also means no off-mesh connections and tile position 0, 0.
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
    // These three are in world units, whereas the rcConfig fields of the same names count cells.
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.maxClimb;
    // The vertices are stored as cell offsets from these bounds, so the bounds must come from the
    // polygon mesh together with the same cs and ch.
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cs;
    params.ch = ch;
    // Detour's box queries walk this tree, and its order settles ties in Nearest.
    params.buildBvTree = true;

    // Allocated by Detour. It is freed by hand until init succeeds; from then on DT_TILE_FREE_DATA
    // makes the mesh free it.
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize))
        return refuse(NavBakeStatus::Failed, "could not pack the navigation mesh");

    auto lib = std::make_unique<DetourNavMesh>();
    lib->mesh = dtAllocNavMesh();
    if (!lib->mesh) {
        dtFree(data);
        return refuse(NavBakeStatus::Failed, "out of memory");
    }
    if (dtStatusFailed(lib->mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);  // not handed over when init fails
        return refuse(NavBakeStatus::Failed, "could not initialise the navigation mesh");
    }
    // The 2048 nodes limit the library's own searches. FindPolyPath uses the graph's arrays, sized
    // by the polygon count, and is not bound by this number.
    lib->query = dtAllocNavMeshQuery();
    if (!lib->query || dtStatusFailed(lib->query->init(lib->mesh, 2048)))
        return refuse(NavBakeStatus::Failed, "could not initialise the navigation query");
    // Has to be set before the first query, because the polygon graph is built then and keeps
    // which polygons passed this filter.
    lib->filter.setIncludeFlags(kWalkableFlag);
    lib->filter.setExcludeFlags(0);
    // The tile keeps the polygon mesh's bounds as they are.
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(lib->mesh)->getTile(0);
    if (!tile || !tile->header) return refuse(NavBakeStatus::Failed, "could not initialise the navigation mesh");
    lib->boundsMin = {tile->header->bmin[0], tile->header->bmin[1], tile->header->bmin[2]};
    lib->boundsMax = {tile->header->bmax[0], tile->header->bmax[1], tile->header->bmax[2]};
    return lib;
}

// ---------------------------------------------------------------------------------------------
// Queries

NavPolyRef DetourNavMesh::Nearest(const float* point, const float* halfExtents, float* nearest, bool* over) const {
    // The library weighs each polygon in the box, in the order its tree gives them, and keeps the
    // first with the least distance (over a polygon: its height above it less the climb, else the
    // straight distance). Here each polygon first gets a lower bound of that distance from its box;
    // they are weighed nearest bound first, and one whose bound exceeds the best so far is skipped.
    // Of equal distances the one the tree gives first wins, as in the library.
    const NavPolyGraph& g = Graph();
    constexpr int kMaxCandidates = 256;
    dtPolyRef refs[kMaxCandidates];
    int count = 0;
    const dtStatus st = query->queryPolygons(point, halfExtents, &filter, refs, &count, kMaxCandidates);
    const auto n = static_cast<uint32_t>(g.walkable.size());
    // Weighing here is only equal to the library's answer when the candidate list is complete. A
    // failed query, more than 256 polygons in the box or an empty graph leads to the library's own
    // search below.
    bool ours = dtStatusSucceed(st) && !dtStatusDetail(st, DT_BUFFER_TOO_SMALL) && n > 0;
    // `bound` is a squared distance, and `order` is the index into `refs`, which is the order the
    // tree gave.
    struct Candidate {
        float bound;
        int order;
    };
    Candidate cand[kMaxCandidates];
    for (int k = 0; ours && k < count; ++k) {
        const uint32_t i = mesh->decodePolyIdPoly(refs[k]);
        // Putting the index back on the tile's base must give the same reference; otherwise the
        // polygon is not one the graph describes, and its bounds would be another's.
        if (i >= n || (g.base | i) != refs[k]) {
            ours = false;
            break;
        }
        const float* b = &g.bounds[i * 6];
        // Distance to the box along one axis, 0 when inside: for a box from 2 to 5, a point at 1
        // gives max(1, 0, -4) = 1.
        const float dx = std::max({b[0] - point[0], 0.0f, point[0] - b[3]});
        const float dy = std::max({b[1] - point[1], 0.0f, point[1] - b[4]});
        const float dz = std::max({b[2] - point[2], 0.0f, point[2] - b[5]});
        float bound;
        if (dx > 0 || dz > 0) {
            bound = dx * dx + dy * dy + dz * dz;  // not over it: straight distance to its box
        } else {
            // This holds even if the point turns out to be beside the polygon but inside its box:
            // the straight distance is at least dy, hence at least dy less the climb. With climb
            // 0.4 and dy 1.0 the bound is 0.36.
            const float d = std::max(dy - g.climb, 0.0f);
            bound = d * d;  // perhaps over it: the height to its box less the climb
        }
        // Room for rounding: skip only what is clearly farther.
        cand[k] = {bound * 0.999f - 1e-6f, k};
    }
    // The library answers the whole query. An empty box is a success with `ref` still 0, which
    // means none to the caller.
    if (!ours) {
        dtPolyRef ref = 0;
        bool o = false;
        if (dtStatusFailed(query->findNearestPoly(point, halfExtents, &filter, &ref, nearest, &o))) return 0;
        if (over) *over = o;
        return ref;
    }
    // Nearest bound first (insertion sort: the box holds a handful).
    for (int k = 1; k < count; ++k) {
        const Candidate c = cand[k];
        int j = k;
        // Equal bounds keep the tree's order, so the sort gives one definite sequence.
        for (; j > 0 && (cand[j - 1].bound > c.bound || (cand[j - 1].bound == c.bound && cand[j - 1].order > c.order)); --j)
            cand[j] = cand[j - 1];
        cand[j] = c;
    }
    float bestD = std::numeric_limits<float>::max();
    int bestOrder = -1;
    bool bestOver = false;
    for (int k = 0; k < count; ++k) {
        // The bounds ascend, so the remaining candidates are at least as far and the loop can end.
        // An equal bound is still weighed, as it might tie with an earlier place in the tree.
        if (cand[k].bound > bestD) break;
        const int o = cand[k].order;
        float closest[3];
        bool posOver = false;
        query->closestPointOnPoly(refs[o], point, closest, &posOver);
        float diff[3];
        dtVsub(diff, point, closest);
        float d;
        if (posOver) {
            // Height within the climb counts as no distance. With climb 0.4, a floor 0.3 below and
            // one 0.1 above both score 0, and the tree's order decides between them.
            d = std::fabs(diff[1]) - g.climb;
            d = d > 0 ? d * d : 0;
        } else {
            d = dtVlenSqr(diff);
        }
        // Candidates are visited by bound, not in tree order, so first-in-the-tree has to be
        // tested explicitly on equal distances.
        if (d < bestD || (d == bestD && o < bestOrder)) {
            bestD = d;
            bestOrder = o;
            bestOver = posOver;
            dtVcopy(nearest, closest);
        }
    }
    // No candidate was weighed: `nearest` and `over` keep whatever the caller had in them.
    if (bestOrder < 0) return 0;
    if (over) *over = bestOver;
    return refs[bestOrder];
}

namespace {

// Flattens tile 0 into plain arrays indexed by polygon number, so the search runs without
// following Detour's links and references. Edges keep the order of the links, which settles ties.
// Flags and filter are read once, so later changes to them do not reach the graph. Without a tile
// the graph is empty, and its users turn to the library.
NavPolyGraph BuildPolyGraph(const dtNavMesh& mesh, const dtQueryFilter& filter) {
    NavPolyGraph g;
    const dtMeshTile* tile = mesh.getTile(0);
    if (!tile || !tile->header) return g;
    const int n = tile->header->polyCount;
    g.base = mesh.getPolyRefBase(tile);
    // One entry more than there are polygons, so that polygon i owns the edges from firstEdge[i]
    // up to firstEdge[i + 1], the last one included. Two polygons with 2 and 3 edges give 0, 2, 5.
    g.firstEdge.assign(static_cast<size_t>(n) + 1, 0);
    g.walkable.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const dtPoly& p = tile->polys[i];
        g.firstEdge[static_cast<size_t>(i)] = static_cast<uint32_t>(g.edgeTo.size());
        // The flag test is the one Detour's filter makes; off-mesh connections are left out
        // through the type.
        g.walkable[static_cast<size_t>(i)] =
            p.getType() == DT_POLYTYPE_GROUND && (p.flags & filter.getIncludeFlags()) != 0 && (p.flags & filter.getExcludeFlags()) == 0 ? 1 : 0;
        for (unsigned int k = p.firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
            const dtLink& link = tile->links[k];
            const dtMeshTile* otherTile = nullptr;
            const dtPoly* other = nullptr;
            if (!link.ref || dtStatusFailed(mesh.getTileAndPolyByRef(link.ref, &otherTile, &other)) || otherTile != tile)
                continue;
            // An edge runs from its vertex to the next, wrapping round: edge 3 of a four-sided
            // polygon joins vertices 3 and 0. The end points are stored in this order, and
            // StraightPath reads them as left and right.
            const float* a = &tile->verts[p.verts[link.edge] * 3];
            const float* b = &tile->verts[p.verts[(link.edge + 1) % p.vertCount] * 3];
            g.edgeTo.push_back(static_cast<uint32_t>(other - tile->polys));
            for (int c = 0; c < 3; ++c) g.edgeMid.push_back((a[c] + b[c]) * 0.5f);
            g.edgeEnds.insert(g.edgeEnds.end(), a, a + 3);
            g.edgeEnds.insert(g.edgeEnds.end(), b, b + 3);
        }
    }
    g.firstEdge[static_cast<size_t>(n)] = static_cast<uint32_t>(g.edgeTo.size());
    g.climb = tile->header->walkableClimb;
    // The search measures from a polygon's entry midpoint to the midpoints of its other edges
    // again and again: those distances are taken once here, the same way.
    g.edgeBack.assign(g.edgeTo.size(), ~0u);
    g.pairFirst.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const uint32_t e0 = g.firstEdge[static_cast<size_t>(i)], e1 = g.firstEdge[static_cast<size_t>(i) + 1];
        for (uint32_t k = e0; k < e1; ++k) {
            // Looks for the same edge as seen from the neighbour. Exact comparison of the
            // midpoints works because both sides add the same two vertices, only swapped, and that
            // gives identical floats. Matching by midpoint also tells apart several edges shared
            // by the same two polygons.
            const uint32_t to = g.edgeTo[k];
            for (uint32_t r = g.firstEdge[to]; r < g.firstEdge[to + 1]; ++r)
                if (g.edgeTo[r] == static_cast<uint32_t>(i) && g.edgeMid[r * 3] == g.edgeMid[k * 3] &&
                    g.edgeMid[r * 3 + 1] == g.edgeMid[k * 3 + 1] && g.edgeMid[r * 3 + 2] == g.edgeMid[k * 3 + 2]) {
                    g.edgeBack[k] = r;
                    break;
                }
        }
        // A square table per polygon, row for the edge entered by and column for the edge left by.
        // With 3 edges it takes 9 entries, and from edge 1 to edge 2 is entry 1 * 3 + 2 = 5.
        g.pairFirst[static_cast<size_t>(i)] = static_cast<uint32_t>(g.pairDist.size());
        for (uint32_t a = e0; a < e1; ++a)
            for (uint32_t b = e0; b < e1; ++b)
                g.pairDist.push_back(std::sqrt(dtVdistSqr(&g.edgeMid[a * 3], &g.edgeMid[b * 3])));
    }
    // Six floats per polygon, the lowest corner and then the highest.
    g.bounds.resize(static_cast<size_t>(n) * 6);
    for (int i = 0; i < n; ++i) {
        const dtPoly& p = tile->polys[i];
        float* b = &g.bounds[static_cast<size_t>(i) * 6];
        dtVcopy(b, &tile->verts[p.verts[0] * 3]);
        dtVcopy(b + 3, b);
        for (int k = 1; k < p.vertCount; ++k) {
            dtVmin(b, &tile->verts[p.verts[k] * 3]);
            dtVmax(b + 3, &tile->verts[p.verts[k] * 3]);
        }
        // Detail vertices can lie above or below the outline's corners. Without them a box could
        // be too small, its bound in Nearest too large, and the nearest polygon might be skipped.
        if (tile->detailMeshes) {
            const dtPolyDetail& pd = tile->detailMeshes[i];
            for (unsigned k = 0; k < pd.vertCount; ++k) {
                dtVmin(b, &tile->detailVerts[(pd.vertBase + k) * 3]);
                dtVmax(b + 3, &tile->detailVerts[(pd.vertBase + k) * 3]);
            }
        }
    }
    // Working memory for FindPolyPath, sized once: a polygon is in the heap or the chain at most
    // once, so a search never has to grow it.
    g.nodes.assign(static_cast<size_t>(n), NavPolyGraph::Node{});
    g.heap.assign(static_cast<size_t>(n) + 1, 0);
    g.chain.assign(static_cast<size_t>(n), 0);
    return g;
}

float Distance(const float* a, const float* b) { return std::sqrt(dtVdistSqr(a, b)); }

}  // namespace

// Built at the first query and kept. The graph also holds the scratch arrays that const queries
// write, so calls on one mesh must not overlap between threads.
const NavPolyGraph& DetourNavMesh::Graph() const {
    if (!graph) graph = std::make_unique<NavPolyGraph>(BuildPolyGraph(*mesh, filter));
    return *graph;
}

// A* over the polygon graph, meant to pick the same path as the library. Answers how many polygons
// were written, 0 on failure. If the end cannot be reached, the path leads to the polygon that
// came nearest to it. The path and its edges are also noted in the graph for a StraightPath call
// that follows.
int DetourNavMesh::FindPolyPath(dtPolyRef start, dtPolyRef end, const float* startPos, const float* endPos,
                                dtPolyRef* path, int maxPath) const {
    Graph();
    NavPolyGraph& g = *graph;
    const auto n = static_cast<uint32_t>(g.walkable.size());
    const uint32_t s = mesh->decodePolyIdPoly(start), e = mesh->decodePolyIdPoly(end);
    if (n == 0 || s >= n || e >= n || (g.base | s) != start || (g.base | e) != end) {
        // Not this tile's references: leave it to the library.
        int count = 0;
        if (dtStatusFailed(query->findPath(start, end, startPos, endPos, &filter, path, &count, maxPath))) return 0;
        return count;
    }
    constexpr float kHeuristicScale = 0.999f;  // as the library's own search
    constexpr uint32_t kNone = ~0u;
    using Node = NavPolyGraph::Node;
    Node* nodes = g.nodes.data();
    uint32_t* heap = g.heap.data();
    uint32_t heapSize = 0;
    // A node counts as seen only if it carries the current number, so starting a search costs one
    // increment instead of clearing the nodes.
    if (++g.visit == 0) {  // the numbers wrapped: start afresh
        for (Node& node : g.nodes) node.visit = 0;
        g.visit = 1;
    }
    const uint32_t visit = g.visit;
    // The open list orders as the library's does (same sift steps, so the same pick among equal
    // totals); a polygon is in it at most once and moves up when its total drops.
    auto bubbleUp = [&](uint32_t at, uint32_t i) {
        const float total = nodes[i].total;
        while (at > 0) {
            const uint32_t up = (at - 1) / 2;
            // Only a strictly larger parent moves down, so an entry never passes one with an equal
            // total. Each move also updates heapAt, which a later drop in cost needs to find the
            // polygon.
            if (!(nodes[heap[up]].total > total)) break;
            heap[at] = heap[up];
            nodes[heap[at]].heapAt = at;
            at = up;
        }
        heap[at] = i;
        nodes[i].heapAt = at;
    };
    // Takes the smallest total. The hole at the top sinks to a leaf, the smaller child rising each
    // time, and the last entry is then lifted from there. Stopping the hole early would be a valid
    // heap too, but could pick differently among equal totals.
    auto pop = [&]() {
        const uint32_t top = heap[0];
        --heapSize;
        const uint32_t last = heap[heapSize];
        uint32_t at = 0, child = 1;
        while (child < heapSize) {
            if (child + 1 < heapSize && nodes[heap[child]].total > nodes[heap[child + 1]].total) ++child;
            heap[at] = heap[child];
            nodes[heap[at]].heapAt = at;
            at = child;
            child = at * 2 + 1;
        }
        bubbleUp(at, last);
        return top;
    };
    const float* edgeMid = g.edgeMid.data();
    const uint32_t* edgeTo = g.edgeTo.data();
    const uint32_t* firstEdge = g.firstEdge.data();
    const uint8_t* walkable = g.walkable.data();
    const uint32_t* edgeBack = g.edgeBack.data();
    const float* pairDist = g.pairDist.data();

    Node& first = nodes[s];
    dtVcopy(first.pos, startPos);
    // The search starts at a free point and not at an edge midpoint, so no row of the distance
    // table applies and distances are measured directly.
    first.posEdge = kNone;
    first.cost = 0;
    first.toEnd = Distance(startPos, endPos);
    first.total = first.toEnd * kHeuristicScale;
    first.parent = kNone;
    first.visit = visit;
    first.open = 1;
    first.closed = 0;
    bubbleUp(heapSize++, s);
    uint32_t lastBest = s;
    // Starting from the start's own estimate means only a polygon nearer the goal replaces it; if
    // there is none, the path is the start polygon alone.
    float lastBestH = first.total;
    while (heapSize > 0) {
        const uint32_t best = pop();
        Node& b = nodes[best];
        b.open = 0;
        b.closed = 1;
        // The end counts as reached when it is taken off the heap, not when first touched, since a
        // cheaper way in may turn up in between.
        if (best == e) {
            lastBest = e;
            break;
        }
        // Distances from where the search entered this polygon to its edge midpoints, when it
        // entered at one.
        const uint32_t e0 = firstEdge[best], e1 = firstEdge[best + 1];
        const float* fromEntry = nullptr;
        // Picks the table row for the edge entered by, as this polygon numbers it. With edges 10
        // to 12 and entry by 12, the row starts (12 - 10) * 3 = 6 entries into the polygon's
        // table.
        if (b.posEdge != kNone && edgeBack[b.posEdge] != kNone)
            fromEntry = &pairDist[g.pairFirst[best] + (edgeBack[b.posEdge] - e0) * (e1 - e0)];
        for (uint32_t k = e0; k < e1; ++k) {
            const uint32_t nb = edgeTo[k];
            // Turning straight back to the polygon it came from cannot shorten a path. The start's
            // parent is kNone, which matches no neighbour.
            if (nb == b.parent || !walkable[nb]) continue;
            Node& m = nodes[nb];
            // A polygon's position (where the search first entered it) and so its distance to the
            // end are fixed at its first visit.
            if (m.visit != visit) {
                m.visit = visit;
                m.open = m.closed = 0;
                dtVcopy(m.pos, &edgeMid[k * 3]);
                m.posEdge = k;
                m.toEnd = Distance(m.pos, endPos);
            }
            // The table holds distances to this polygon's own edge midpoints, so it serves only if
            // the neighbour's position was set from this very edge. A neighbour first entered
            // elsewhere has another position and is measured directly.
            const float step = fromEntry && m.posEdge == k ? fromEntry[k - e0] : Distance(b.pos, m.pos);
            float cost, heuristic;
            // Entering the end polygon adds the last leg to the goal, so its total is the full
            // length with nothing left to estimate.
            if (nb == e) {
                cost = b.cost + step + m.toEnd;
                heuristic = 0;
            } else {
                cost = b.cost + step;
                heuristic = m.toEnd * kHeuristicScale;
            }
            const float total = cost + heuristic;
            // Keeps the earlier way unless the new one is strictly cheaper. At a first visit both
            // marks are 0, so a total left from a former search is not looked at.
            if ((m.open || m.closed) && total >= m.total) continue;
            m.parent = best;
            m.parentEdge = k;
            m.cost = cost;
            m.total = total;
            // A closed polygon reached more cheaply is opened again, so that its neighbours get
            // the better cost too.
            m.closed = 0;
            if (m.open) {
                // The total has just dropped, so the entry can only move up from where it is.
                bubbleUp(m.heapAt, nb);
            } else {
                m.open = 1;
                bubbleUp(heapSize++, nb);
            }
            // Remembers the polygon with the least estimate to the goal, from which the path is
            // read if the end is not reached.
            if (heuristic < lastBestH) {
                lastBestH = heuristic;
                lastBest = nb;
            }
        }
    }
    // Polygons from the start to the one reached, in order; a longer chain keeps its beginning.
    // (The chain holds each polygon at most once, so it fits in n.)
    uint32_t* chain = g.chain.data();
    int total = 0;
    for (uint32_t i = lastBest; i != kNone && total < static_cast<int>(n); i = nodes[i].parent) chain[total++] = i;
    // The chain runs from the far end back to the start. With 5 polygons and room for 3, entries
    // 4, 3 and 2 are written, so the start is kept and the far end is cut off.
    const int count = std::min(total, maxPath);
    g.pathEdges.resize(static_cast<size_t>(count));
    for (int at = 0; at < count; ++at) {
        const uint32_t i = chain[total - 1 - at];
        path[at] = g.base | static_cast<dtPolyRef>(i);
        // parentEdge belongs to the polygon before this one, so entry at - 1 is the edge between
        // path[at - 1] and path[at].
        if (at > 0) g.pathEdges[static_cast<size_t>(at - 1)] = nodes[i].parentEdge;
    }
    g.pathPolys.assign(path, path + count);
    return count;
}

// The funnel over the portals between consecutive polygons, step for step as the library's
// findStraightPath does it (corners only, no portal crossings).
bool DetourNavMesh::StraightPath(const float* startPos, const float* endPos, const dtPolyRef* path, int count,
                                 std::vector<Vec3>& corners) const {
    constexpr size_t kMaxCorners = 256;
    // A false answer here or below means the corners could not be worked out, and Path then asks
    // the library. `corners` may be partly filled by that time.
    if (!graph || count <= 0) return false;
    NavPolyGraph& g = *graph;
    const auto n = static_cast<uint32_t>(g.walkable.size());
    float start[3], end[3];
    // Pulls each end onto its polygon's outline if it lies outside; a point inside stays where it
    // is.
    if (dtStatusFailed(query->closestPointOnPolyBoundary(path[0], startPos, start)) ||
        dtStatusFailed(query->closestPointOnPolyBoundary(path[count - 1], endPos, end)))
        return false;
    // The portals first, once: the edge each polygon shares with the next (the first such edge,
    // as the library looks it up), the last one the end point itself.
    // The last search's own path has its edges noted already.
    g.portals.resize(static_cast<size_t>(count) * 6);
    float* portals = g.portals.data();
    // The polygons are compared, not just the count, because the noted edges belong to the last
    // path FindPolyPath found itself, which need not be this one.
    const bool known = g.pathPolys.size() == static_cast<size_t>(count) && std::equal(path, path + count, g.pathPolys.begin());
    for (int i = 0; i + 1 < count; ++i) {
        uint32_t k;
        if (known) {
            k = g.pathEdges[static_cast<size_t>(i)];
        } else {
            const uint32_t from = mesh->decodePolyIdPoly(path[i]), to = mesh->decodePolyIdPoly(path[i + 1]);
            if (from >= n || to >= n || (g.base | from) != path[i]) return false;
            k = g.firstEdge[from];
            while (k < g.firstEdge[from + 1] && g.edgeTo[k] != to) ++k;
            if (k == g.firstEdge[from + 1]) return false;
        }
        const float* ends = &g.edgeEnds[k * 6];
        float* portal = &portals[i * 6];
        for (int c = 0; c < 6; ++c) portal[c] = ends[c];
    }
    // Left and right both at the end point make a portal of no width, which forces the funnel to
    // close there.
    dtVcopy(&portals[(count - 1) * 6], end);
    dtVcopy(&portals[(count - 1) * 6 + 3], end);

    // The library's test for one point (1/16384 apart or less, squared).
    auto same = [](const float* a, const float* b) { return dtVdistSqr(a, b) < (1.0f / 16384.0f) * (1.0f / 16384.0f); };
    corners.clear();
    corners.reserve(std::min(static_cast<size_t>(count) + 1, kMaxCorners));
    // A point equal to the last corner is dropped and still counts as success; false means the
    // list is full.
    auto append = [&](const float* p) {
        if (!corners.empty()) {
            const float last[3] = {corners.back().x, corners.back().y, corners.back().z};
            if (same(last, p)) return true;
        }
        if (corners.size() >= kMaxCorners) return false;
        corners.push_back({p[0], p[1], p[2]});
        return true;
    };
    append(start);
    // With both ends in one polygon there is no portal to pass, and the walk is the straight line
    // from start to end.
    if (count > 1) {
        // The funnel, step for step as the library's findStraightPath (corners only, no portal
        // crossings).
        float apex[3], portalLeft[3], portalRight[3];
        dtVcopy(apex, start);
        // The funnel starts with no width. The `same` tests below let the first portal open it,
        // since a side still lying on the apex accepts any new point.
        dtVcopy(portalLeft, apex);
        dtVcopy(portalRight, apex);
        int apexIndex = 0, leftIndex = 0, rightIndex = 0;
        for (int i = 0; i < count; ++i) {
            const float* left = &portals[i * 6];
            const float* right = left + 3;
            // A start lying on the first portal, within 0.001, gives no usable direction to its
            // two ends, so that portal is passed over.
            if (i == 0 && count > 1) {
                float t;
                if (dtDistancePtSegSqr2D(apex, left, right, t) < dtSqr(0.001f)) continue;
            }
            // The area's sign tells whether the new right end narrows the funnel. If so, it
            // becomes the right side as long as it has not crossed the left one.
            if (dtTriArea2D(apex, portalRight, right) <= 0.0f) {
                if (same(apex, portalRight) || dtTriArea2D(apex, portalLeft, right) > 0.0f) {
                    dtVcopy(portalRight, right);
                    rightIndex = i;
                } else {
                    // The right side crossed the left, so the way bends round the left corner.
                    // That corner joins the list and becomes the new apex, and the scan goes back
                    // to its portal: with leftIndex 3 and i at 7, it continues at portal 4.
                    // Portals already looked at are judged again from the new apex.
                    dtVcopy(apex, portalLeft);
                    apexIndex = leftIndex;
                    if (!append(apex)) return false;
                    dtVcopy(portalLeft, apex);
                    dtVcopy(portalRight, apex);
                    leftIndex = rightIndex = apexIndex;
                    i = apexIndex;
                    continue;
                }
            }
            // The same for the left side with the signs reversed: crossing the right side makes
            // the right corner the next apex.
            if (dtTriArea2D(apex, portalLeft, left) >= 0.0f) {
                if (same(apex, portalLeft) || dtTriArea2D(apex, portalRight, left) < 0.0f) {
                    dtVcopy(portalLeft, left);
                    leftIndex = i;
                } else {
                    dtVcopy(apex, portalRight);
                    apexIndex = rightIndex;
                    if (!append(apex)) return false;
                    dtVcopy(portalLeft, apex);
                    dtVcopy(portalRight, apex);
                    leftIndex = rightIndex = apexIndex;
                    i = apexIndex;
                    continue;
                }
            }
        }
    }
    return append(end);
}

// Finds the polygons first and the corners through them second. FindPolyPath has to run first, as
// it builds the graph and notes the edges StraightPath uses.
std::vector<Vec3> DetourNavMesh::Path(NavPolyRef start, const float* sa, NavPolyRef end, const float* sb) const {
    const auto startRef = static_cast<dtPolyRef>(start), endRef = static_cast<dtPolyRef>(end);
    constexpr int kMaxPolys = 512;
    dtPolyRef polys[kMaxPolys];
    const int npolys = FindPolyPath(startRef, endRef, sa, sb, polys, kMaxPolys);
    if (npolys == 0) return {};
    // A partial path ends in the last polygon reached: aim at its nearest point to the goal.
    float goal[3];
    dtVcopy(goal, sb);
    // This also covers a path cut off at 512 polygons: the walk then ends in the last one kept.
    if (polys[npolys - 1] != endRef) query->closestPointOnPoly(polys[npolys - 1], sb, goal, nullptr);

    std::vector<Vec3> out;
    if (StraightPath(sa, goal, polys, npolys, out)) return out;
    constexpr int kMaxCorners = 256;
    float corners[kMaxCorners * 3];
    int ncorners = 0;
    if (dtStatusFailed(query->findStraightPath(sa, goal, polys, npolys, corners, nullptr, nullptr, &ncorners,
                                               kMaxCorners)))
        return {};
    // Clears any corners the unfinished attempt above left behind.
    out.clear();
    out.reserve(static_cast<size_t>(ncorners));
    for (int k = 0; k < ncorners; ++k) out.push_back({corners[k * 3], corners[k * 3 + 1], corners[k * 3 + 2]});
    return out;
}

int DetourNavMesh::PolygonCount() const {
    // The cast selects the public const getTile; on a non-const mesh the compiler would choose the
    // private overload and refuse.
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh)->getTile(0);
    return tile && tile->header ? tile->header->polyCount : 0;
}

std::vector<Vec3> DetourNavMesh::Triangles() const {
    std::vector<Vec3> out;
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh)->getTile(0);
    if (!tile || !tile->header) return out;
    for (int i = 0; i < tile->header->polyCount; ++i) {
        const dtPoly& poly = tile->polys[i];
        // Off-mesh connections have no surface to draw.
        if (poly.getType() != DT_POLYTYPE_GROUND) continue;
        const dtPolyDetail& pd = tile->detailMeshes[i];
        for (int j = 0; j < pd.triCount; ++j) {
            // Four bytes per triangle: three vertex indices and one byte of edge flags, which is
            // not read here.
            const unsigned char* t = &tile->detailTris[(pd.triBase + static_cast<unsigned>(j)) * 4];
            for (int k = 0; k < 3; ++k) {
                // Indices below the polygon's vertex count mean its own corners; higher ones count
                // on into the detail vertices. In a polygon of 5 corners, index 6 is detail vertex
                // vertBase + 1.
                const float* v = t[k] < poly.vertCount
                                     ? &tile->verts[poly.verts[t[k]] * 3]
                                     : &tile->detailVerts[(pd.vertBase + t[k] - poly.vertCount) * 3];
                out.push_back({v[0], v[1], v[2]});
            }
        }
    }
    return out;
}

}  // namespace lootline
