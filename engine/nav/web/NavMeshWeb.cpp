// NavMesh on the web: the bake input is prepared as on the desktop (NavBakeInput) and handed to
// the library's WebAssembly build, whose steps mirror engine/nav/NavMesh.cpp one for one.
#include <algorithm>
#include <cmath>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/nav/internal/CrowdLibrary.h"
#include "engine/nav/internal/NavBakeInput.h"
#include "engine/nav/web/NavWeb.h"

namespace lootline {

namespace {

Json Floats(const std::vector<float>& v) { return Json(v); }

std::string InputJson(const NavBakeInput& in) {
    Json carves = Json::array();
    for (const NavBakeInput::Carve& c : in.carves)
        carves.push_back({{"verts", Floats(c.verts)}, {"minY", c.minY}, {"maxY", c.maxY}});
    Json cfg{{"cs", in.cs}, {"ch", in.ch}, {"walkableSlopeAngle", in.walkableSlopeAngle},
             {"walkableHeight", in.walkableHeight}, {"walkableClimb", in.walkableClimb},
             {"walkableRadius", in.walkableRadius}, {"maxEdgeLen", in.maxEdgeLen},
             {"maxSimplificationError", in.maxSimplificationError}, {"minRegionArea", in.minRegionArea},
             {"mergeRegionArea", in.mergeRegionArea}, {"maxVertsPerPoly", in.maxVertsPerPoly},
             {"detailSampleDist", in.detailSampleDist}, {"detailSampleMaxError", in.detailSampleMaxError},
             {"bmin", {in.bmin[0], in.bmin[1], in.bmin[2]}}, {"bmax", {in.bmax[0], in.bmax[1], in.bmax[2]}},
             {"width", in.width}, {"height", in.height}};
    Json doc{{"verts", Floats(in.verts)}, {"tris", in.tris}, {"obstacleVerts", Floats(in.obstacleVerts)},
             {"obstacleTris", in.obstacleTris}, {"carves", carves}, {"cfg", cfg},
             {"agentHeight", in.settings.agentHeight}, {"agentRadius", in.settings.agentRadius},
             {"maxClimb", in.settings.maxClimb}};
    return doc.dump();
}

}  // namespace

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;

NavBakeResult BakeNavMesh(const NavGeometry& geometry, const NavBakeSettings& settings, Log* log) {
    NavBakeInput in;
    if (NavBakeResult checked = PrepareBake(geometry, settings, in); checked.status != NavBakeStatus::Ok)
        return checked;
    float info[7] = {0, 0, 0, 0, 0, 0, 0};
    char message[256] = "";
    const int handle = lootline_nav_bake(InputJson(in).c_str(), info, message, sizeof message);
    if (handle <= 0) {
        NavBakeResult r;
        r.status = static_cast<NavBakeStatus>(-handle);
        r.message = message;
        if (log && r.status == NavBakeStatus::Failed) log->Warn(std::string("navigation bake: ") + message);
        return r;
    }
    std::unique_ptr<NavMesh> mesh(new NavMesh());
    mesh->impl_->handle = handle;
    mesh->impl_->polygons = static_cast<int>(info[0]);
    mesh->settings_ = in.settings;
    mesh->boundsMin_ = {info[1], info[2], info[3]};
    mesh->boundsMax_ = {info[4], info[5], info[6]};
    // The tile's bounds are the mesh's (one tile, as the library packs it).
    mesh->impl_->tileMin = mesh->boundsMin_;
    mesh->impl_->tileMax = mesh->boundsMax_;
    NavBakeResult result;
    result.status = NavBakeStatus::Ok;
    result.mesh = std::move(mesh);
    return result;
}

double NavMesh::Impl::Nearest(const float* point, const float* halfExtents, float* nearest, bool* over) const {
    float out[4] = {0, 0, 0, 0};
    const double ref = lootline_nav_nearest(handle, point, halfExtents, out);
    if (ref == 0) return 0;
    nearest[0] = out[0];
    nearest[1] = out[1];
    nearest[2] = out[2];
    if (over) *over = out[3] != 0;
    return ref;
}

// As the desktop's: the nearest point in growing boxes, then one tight look to find anything
// nearer than the box's corner.
double NavMesh::Impl::NearestWithin(const float* point, float maxDistance, float* nearest) const {
    if (!(maxDistance >= 0)) return 0;
    const float bmin[3] = {tileMin.x, tileMin.y, tileMin.z};
    const float bmax[3] = {tileMax.x, tileMax.y, tileMax.z};
    float outside = 0, diag = 0;
    for (int i = 0; i < 3; ++i) {
        const float d = std::max({bmin[i] - point[i], 0.0f, point[i] - bmax[i]});
        outside += d * d;
        diag += (bmax[i] - bmin[i]) * (bmax[i] - bmin[i]);
    }
    outside = std::sqrt(outside);
    const float limit = std::min(maxDistance, outside + std::sqrt(diag) + 1.0f);
    if (outside > limit) return 0;

    float r = std::min(limit, std::max(1.0f, outside * 1.01f));
    for (;;) {
        const float ext[3] = {r, r, r};
        bool over = false;
        if (const double ref = Nearest(point, ext, nearest, &over)) {
            const float dx = point[0] - nearest[0], dy = point[1] - nearest[1], dz = point[2] - nearest[2];
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (!over && d < r) {
                const float tight[3] = {d + 1e-4f, d + 1e-4f, d + 1e-4f};
                float better[3];
                if (const double b = Nearest(point, tight, better)) {
                    std::copy(better, better + 3, nearest);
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
    if (impl_->NearestWithin(p, maxDistance, q) == 0) return std::nullopt;
    return Vec3{q[0], q[1], q[2]};
}

std::optional<Vec3> NavMesh::NearestPointInBox(Vec3 point, Vec3 halfExtents) const {
    if (!Finite(point) || !Finite(halfExtents)) return std::nullopt;
    const float p[3] = {point.x, point.y, point.z};
    const float e[3] = {std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z)};
    float q[3];
    if (impl_->Nearest(p, e, q) == 0) return std::nullopt;
    return Vec3{q[0], q[1], q[2]};
}

std::vector<Vec3> NavMesh::FindPath(Vec3 from, Vec3 to) const {
    if (!Finite(from) || !Finite(to)) return {};
    const float snap = std::max(settings_.agentRadius * 2.0f, settings_.cellSize * 4.0f);
    const float ext[3] = {snap, std::max(settings_.agentHeight, snap), snap};
    const float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
    constexpr int kMaxCorners = 256;
    std::vector<float> corners(kMaxCorners * 3);
    const int n = lootline_nav_path(impl_->handle, a, b, ext, corners.data(), kMaxCorners);
    std::vector<Vec3> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back({corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]});
    return out;
}

NavPolyRef NearestPoly(const NavMesh& mesh, const float* point, const float* halfExtents, float* nearest) {
    return static_cast<NavPolyRef>(mesh.impl().Nearest(point, halfExtents, nearest));
}

NavPolyRef NearestPolyWithin(const NavMesh& mesh, const float* point, float maxDistance, float* nearest) {
    return static_cast<NavPolyRef>(mesh.impl().NearestWithin(point, maxDistance, nearest));
}

int NavMesh::PolygonCount() const { return impl_->polygons; }

std::vector<Vec3> NavMesh::Triangles() const {
    const int n = lootline_nav_triangles(impl_->handle, nullptr, 0);
    std::vector<float> floats(static_cast<size_t>(n));
    lootline_nav_triangles(impl_->handle, floats.data(), n);
    std::vector<Vec3> out;
    for (size_t i = 0; i + 2 < floats.size(); i += 3) out.push_back({floats[i], floats[i + 1], floats[i + 2]});
    return out;
}

}  // namespace lootline
