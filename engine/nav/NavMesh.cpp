// NavMesh on either backend: the bake's input is checked and worked out once (NavBakeInput.cpp),
// the library bakes it and answers single queries (NavMeshLibrary: NavMeshDetour.cpp on the
// desktop, web/NavMeshWeb.cpp on the web), and the rules of the queries live here.
#include "engine/nav/NavMesh.h"

#include <algorithm>
#include <cmath>

#include "engine/nav/internal/NavBakeInput.h"
#include "engine/nav/internal/NavMeshLibrary.h"

namespace lootline {

namespace {

constexpr float kFirstReach = 0.25f;  // [units] first horizontal reach of the nearest-point search

float DistanceSqr(const float* a, const float* b) {
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return dx * dx + dy * dy + dz * dz;
}

// The nearest polygon within `maxDistance` of `point`, widening the box only as far as needed.
NavPolyRef NearestWithin(const NavMeshLibrary& lib, const float* point, float maxDistance, float* nearest) {
    if (!(maxDistance >= 0)) return 0;
    const float bmin[3] = {lib.boundsMin.x, lib.boundsMin.y, lib.boundsMin.z};
    const float bmax[3] = {lib.boundsMax.x, lib.boundsMax.y, lib.boundsMax.z};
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
        bool over = false;
        if (const NavPolyRef ref = lib.Nearest(point, ext, nearest, &over)) {
            // Straight above or below a polygon is the library's nearest. Otherwise anything
            // nearer lies within the found distance d: within d in height, and, since every
            // polygon is at least outsideY away in height, within sqrt(d² - outsideY²) across.
            // When the box reached that far across, its answer is the nearest already.
            if (over) return ref;
            const float d = std::sqrt(DistanceSqr(point, nearest));
            const float across = std::sqrt(std::max(0.0f, d * d - outsideY * outsideY)) + 1e-4f;
            if (across <= r) return ref;
            // A nearer polygon may lie across, beyond the box: look that far.
            const float wide[3] = {across, std::min(d + 1e-4f, fullHeight), across};
            float better[3];
            if (const NavPolyRef b = lib.Nearest(point, wide, better, nullptr)) {
                if (DistanceSqr(point, better) < DistanceSqr(point, nearest)) {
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

}  // namespace

NavMesh::NavMesh() = default;
NavMesh::~NavMesh() = default;

NavBakeResult BakeNavMesh(const NavGeometry& geometry, const NavBakeSettings& settings, Log* log) {
    NavBakeInput in;
    if (NavBakeResult checked = PrepareBake(geometry, settings, in); checked.status != NavBakeStatus::Ok)
        return checked;
    NavBakeResult result;
    std::unique_ptr<NavMeshLibrary> library = NavMeshLibrary::Bake(in, log, result);
    if (!library) return result;
    std::unique_ptr<NavMesh> mesh(new NavMesh());
    mesh->settings_ = in.settings;
    mesh->boundsMin_ = library->boundsMin;
    mesh->boundsMax_ = library->boundsMax;
    mesh->library_ = std::move(library);
    result.status = NavBakeStatus::Ok;
    result.message.clear();
    result.mesh = std::move(mesh);
    return result;
}

std::optional<Vec3> NavMesh::NearestPoint(Vec3 point, float maxDistance) const {
    if (!Finite(point)) return std::nullopt;
    const float p[3] = {point.x, point.y, point.z};
    float q[3];
    if (!NearestWithin(*library_, p, maxDistance, q)) return std::nullopt;
    return Vec3{q[0], q[1], q[2]};
}

std::optional<Vec3> NavMesh::NearestPointInBox(Vec3 point, Vec3 halfExtents) const {
    if (!Finite(point) || !Finite(halfExtents)) return std::nullopt;
    const float p[3] = {point.x, point.y, point.z};
    const float e[3] = {std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z)};
    float q[3];
    if (!library_->Nearest(p, e, q, nullptr)) return std::nullopt;
    return Vec3{q[0], q[1], q[2]};
}

std::vector<Vec3> NavMesh::FindPath(Vec3 from, Vec3 to) const {
    if (!Finite(from) || !Finite(to)) return {};
    // Both ends snap to the mesh within a few cells or twice the radius, and headroom in height.
    const float snap = std::max(settings_.agentRadius * 2.0f, settings_.cellSize * 4.0f);
    const float ext[3] = {snap, std::max(settings_.agentHeight, snap), snap};
    const float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
    float sa[3], sb[3];
    const NavPolyRef startRef = library_->Nearest(a, ext, sa, nullptr);
    const NavPolyRef endRef = library_->Nearest(b, ext, sb, nullptr);
    if (!startRef || !endRef) return {};
    return library_->Path(startRef, sa, endRef, sb);
}

int NavMesh::PolygonCount() const { return library_->PolygonCount(); }

std::vector<Vec3> NavMesh::Triangles() const { return library_->Triangles(); }

NavPolyRef NearestPoly(const NavMesh& mesh, const float* point, const float* halfExtents, float* nearest) {
    return mesh.Library().Nearest(point, halfExtents, nearest, nullptr);
}

NavPolyRef NearestPolyWithin(const NavMesh& mesh, const float* point, float maxDistance, float* nearest) {
    return NearestWithin(mesh.Library(), point, maxDistance, nearest);
}

}  // namespace lootline
