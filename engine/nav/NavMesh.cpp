#include "engine/nav/NavMesh.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/nav/internal/CrowdLibrary.h"
#include "engine/nav/internal/NavBakeInput.h"
#include "engine/nav/internal/NavMeshImpl.h"

namespace lootline {

namespace {

// Debian's Recast asserts on a null context, and the base one swallows every message.
class BakeContext : public rcContext {
public:
    explicit BakeContext(Log* log) : rcContext(true), log_(log) { enableTimer(false); }
    std::string lastError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_PROGRESS) return;
        std::string text(msg, static_cast<size_t>(std::max(len, 0)));
        if (category == RC_LOG_ERROR) lastError = text;
        if (log_) log_->Warn("navigation bake: " + text);
    }

private:
    Log* log_;
};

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

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

NavBakeResult Fail(NavBakeStatus status, std::string message) {
    NavBakeResult r;
    r.status = status;
    r.message = std::move(message);
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bake

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;

NavBakeResult BakeNavMesh(const NavGeometry& geometry, const NavBakeSettings& settingsIn, Log* log) {
    NavBakeInput in;
    if (NavBakeResult checked = PrepareBake(geometry, settingsIn, in); checked.status != NavBakeStatus::Ok)
        return checked;
    const NavBakeSettings& settings = in.settings;
    BakeContext ctx(log);
    const float cs = in.cs, ch = in.ch;
    const int nv = static_cast<int>(in.verts.size() / 3);
    const int nt = static_cast<int>(in.tris.size() / 3);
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
        return Fail(NavBakeStatus::Failed, "could not create the heightfield: " + ctx.lastError);

    {
        std::vector<unsigned char> areas(static_cast<size_t>(nt), RC_NULL_AREA);
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, in.verts.data(), nv, in.tris.data(), nt, areas.data());
        if (!rcRasterizeTriangles(&ctx, in.verts.data(), nv, in.tris.data(), areas.data(), nt, *solid,
                                  cfg.walkableClimb))
            return Fail(NavBakeStatus::Failed, "could not rasterise the floors: " + ctx.lastError);
    }
    if (!in.obstacleTris.empty()) {
        const int ont = static_cast<int>(in.obstacleTris.size() / 3);
        std::vector<unsigned char> areas(static_cast<size_t>(ont), RC_NULL_AREA);
        if (!rcRasterizeTriangles(&ctx, in.obstacleVerts.data(), static_cast<int>(in.obstacleVerts.size() / 3),
                                  in.obstacleTris.data(), areas.data(), ont, *solid, cfg.walkableClimb))
            return Fail(NavBakeStatus::Failed, "could not rasterise the obstacles: " + ctx.lastError);
    }

    // No ledge filter: erosion already keeps the radius from a drop (a missing or unconnected
    // neighbour is an edge), and the filter would take one more cell off every floor edge.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    CompactHeightfield chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return Fail(NavBakeStatus::Failed, "could not compact the heightfield: " + ctx.lastError);
    // Carve before eroding, so that the radius is kept from obstacles as from edges.
    for (const NavBakeInput::Carve& c : in.carves)
        rcMarkConvexPolyArea(&ctx, c.verts.data(), static_cast<int>(c.verts.size() / 3), c.minY, c.maxY, RC_NULL_AREA,
                             *chf);
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        return Fail(NavBakeStatus::Failed, "could not erode the walkable area: " + ctx.lastError);

    // Watershed regions give the tidiest polygons for a corridor of boxes, and at these sizes
    // cost a few milliseconds.
    if (!rcBuildDistanceField(&ctx, *chf))
        return Fail(NavBakeStatus::Failed, "could not build the distance field: " + ctx.lastError);
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return Fail(NavBakeStatus::Failed, "could not build regions: " + ctx.lastError);

    ContourSet cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return Fail(NavBakeStatus::Failed, "could not trace contours: " + ctx.lastError);
    if (cset->nconts == 0)
        return Fail(NavBakeStatus::NothingWalkable, "nothing walkable is left after carving");

    PolyMesh pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        return Fail(NavBakeStatus::Failed, "could not build polygons: " + ctx.lastError);
    if (pmesh->npolys == 0)
        return Fail(NavBakeStatus::NothingWalkable, "nothing walkable is left after carving");
    if (pmesh->nverts >= 0xffff)
        return Fail(NavBakeStatus::TooLarge, "the mesh has too many vertices; use a larger cell size");

    PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return Fail(NavBakeStatus::Failed, "could not build the height detail: " + ctx.lastError);

    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;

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
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.maxClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cs;
    params.ch = ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize))
        return Fail(NavBakeStatus::Failed, "could not pack the navigation mesh");

    std::unique_ptr<NavMesh> mesh(new NavMesh());
    NavMesh::Impl& impl = mesh->impl();
    impl.mesh = dtAllocNavMesh();
    if (!impl.mesh) {
        dtFree(data);
        return Fail(NavBakeStatus::Failed, "out of memory");
    }
    if (dtStatusFailed(impl.mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);  // not handed over when init fails
        return Fail(NavBakeStatus::Failed, "could not initialise the navigation mesh");
    }
    impl.query = dtAllocNavMeshQuery();
    if (!impl.query || dtStatusFailed(impl.query->init(impl.mesh, 2048)))
        return Fail(NavBakeStatus::Failed, "could not initialise the navigation query");
    impl.filter.setIncludeFlags(kWalkableFlag);
    impl.filter.setExcludeFlags(0);

    mesh->settings_ = settings;
    mesh->boundsMin_ = {pmesh->bmin[0], pmesh->bmin[1], pmesh->bmin[2]};
    mesh->boundsMax_ = {pmesh->bmax[0], pmesh->bmax[1], pmesh->bmax[2]};

    NavBakeResult result;
    result.status = NavBakeStatus::Ok;
    result.mesh = std::move(mesh);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Queries

dtPolyRef NavMesh::Impl::Nearest(const float* point, const float* halfExtents, float* nearest) const {
    dtPolyRef ref = 0;
    if (dtStatusFailed(query->findNearestPoly(point, halfExtents, &filter, &ref, nearest))) return 0;
    return ref;
}

namespace {
constexpr float kFirstReach = 0.25f;  // [units] first horizontal reach of the nearest-point search
}  // namespace

dtPolyRef NavMesh::Impl::NearestWithin(const float* point, float maxDistance, float* nearest) const {
    if (!(maxDistance >= 0)) return 0;
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh)->getTile(0);
    if (!tile || !tile->header) return 0;
    const float* bmin = tile->header->bmin;
    const float* bmax = tile->header->bmax;
    float outside = 0, outsideXZ = 0, diag = 0;
    for (int i = 0; i < 3; ++i) {
        const float d = std::max({bmin[i] - point[i], 0.0f, point[i] - bmax[i]});
        outside += d * d;
        if (i != 1) outsideXZ += d * d;
        diag += (bmax[i] - bmin[i]) * (bmax[i] - bmin[i]);
    }
    const float outsideY = std::max({bmin[1] - point[1], 0.0f, point[1] - bmax[1]});
    outside = std::sqrt(outside);
    outsideXZ = std::sqrt(outsideXZ);
    // Nothing lies nearer than the mesh's bounds, nothing farther than their far side.
    const float limit = std::min(maxDistance, outside + std::sqrt(diag) + 1.0f);
    if (outside > limit) return 0;
    // Every polygon lies within the bounds' height: a box that reaches both ends of it looks at
    // the whole height, so only the horizontal reach has to grow.
    const float fullHeight = std::max(std::fabs(point[1] - bmin[1]), std::fabs(point[1] - bmax[1])) + 1e-3f;

    float r = std::min(limit, std::max(kFirstReach, outsideXZ * 1.01f));
    for (;;) {
        const float ext[3] = {r, std::min(fullHeight, limit), r};
        dtPolyRef ref = 0;
        bool over = false;
        if (dtStatusSucceed(query->findNearestPoly(point, ext, &filter, &ref, nearest, &over)) && ref) {
            // Straight above or below a polygon is the library's nearest. Otherwise anything
            // nearer lies within the found distance d: within d in height, and, since every
            // polygon is at least outsideY away in height, within sqrt(d² - outsideY²) across.
            // When the box reached that far across, its answer is the nearest already.
            if (over) return ref;
            const float d = std::sqrt(dtVdistSqr(point, nearest));
            const float across = std::sqrt(std::max(0.0f, d * d - outsideY * outsideY)) + 1e-4f;
            if (across <= r) return ref;
            // A nearer polygon may lie across, beyond the box: look that far.
            const float wide[3] = {across, std::min(d + 1e-4f, fullHeight), across};
            float better[3];
            if (dtPolyRef b = Nearest(point, wide, better)) {
                if (dtVdistSqr(point, better) < dtVdistSqr(point, nearest)) {
                    dtVcopy(nearest, better);
                    return b;
                }
            }
            return ref;
        }
        if (r >= limit) return 0;
        r = std::min(r * 2.0f, limit);
    }
}

std::optional<Vec3> NavMesh::NearestPoint(Vec3 point, float maxDistance) const {
    if (!Finite(point)) return std::nullopt;
    const float p[3] = {point.x, point.y, point.z};
    float q[3];
    if (!impl_->NearestWithin(p, maxDistance, q)) return std::nullopt;
    return Vec3{q[0], q[1], q[2]};
}

std::optional<Vec3> NavMesh::NearestPointInBox(Vec3 point, Vec3 halfExtents) const {
    if (!Finite(point) || !Finite(halfExtents)) return std::nullopt;
    const float p[3] = {point.x, point.y, point.z};
    const float e[3] = {std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z)};
    float q[3];
    if (!impl_->Nearest(p, e, q)) return std::nullopt;
    return Vec3{q[0], q[1], q[2]};
}

std::vector<Vec3> NavMesh::FindPath(Vec3 from, Vec3 to) const {
    if (!Finite(from) || !Finite(to)) return {};
    const float snap = std::max(settings_.agentRadius * 2.0f, settings_.cellSize * 4.0f);
    const float ext[3] = {snap, std::max(settings_.agentHeight, snap), snap};
    const float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
    float sa[3], sb[3];
    const dtPolyRef startRef = impl_->Nearest(a, ext, sa);
    const dtPolyRef endRef = impl_->Nearest(b, ext, sb);
    if (!startRef || !endRef) return {};

    constexpr int kMaxPolys = 512;
    dtPolyRef polys[kMaxPolys];
    int npolys = 0;
    if (dtStatusFailed(impl_->query->findPath(startRef, endRef, sa, sb, &impl_->filter, polys, &npolys, kMaxPolys)) ||
        npolys == 0)
        return {};
    // A partial path ends in the last polygon reached: aim at its nearest point to the goal.
    float end[3];
    dtVcopy(end, sb);
    if (polys[npolys - 1] != endRef) impl_->query->closestPointOnPoly(polys[npolys - 1], sb, end, nullptr);

    constexpr int kMaxCorners = 256;
    float corners[kMaxCorners * 3];
    int ncorners = 0;
    if (dtStatusFailed(impl_->query->findStraightPath(sa, end, polys, npolys, corners, nullptr, nullptr,
                                                      &ncorners, kMaxCorners)))
        return {};
    std::vector<Vec3> out;
    out.reserve(static_cast<size_t>(ncorners));
    for (int i = 0; i < ncorners; ++i) out.push_back({corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]});
    return out;
}

NavPolyRef NearestPoly(const NavMesh& mesh, const float* point, const float* halfExtents, float* nearest) {
    return mesh.impl().Nearest(point, halfExtents, nearest);
}

NavPolyRef NearestPolyWithin(const NavMesh& mesh, const float* point, float maxDistance, float* nearest) {
    return mesh.impl().NearestWithin(point, maxDistance, nearest);
}

int NavMesh::PolygonCount() const {
    const dtNavMesh* mesh = impl_->mesh;
    const dtMeshTile* tile = mesh->getTile(0);
    return tile && tile->header ? tile->header->polyCount : 0;
}

std::vector<Vec3> NavMesh::Triangles() const {
    std::vector<Vec3> out;
    const dtNavMesh* mesh = impl_->mesh;
    const dtMeshTile* tile = mesh->getTile(0);
    if (!tile || !tile->header) return out;
    for (int i = 0; i < tile->header->polyCount; ++i) {
        const dtPoly& poly = tile->polys[i];
        if (poly.getType() != DT_POLYTYPE_GROUND) continue;
        const dtPolyDetail& pd = tile->detailMeshes[i];
        for (int j = 0; j < pd.triCount; ++j) {
            const unsigned char* t = &tile->detailTris[(pd.triBase + static_cast<unsigned>(j)) * 4];
            for (int k = 0; k < 3; ++k) {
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
