/*
 * Gathers walkable triangles and obstacle shapes from the scene, bakes them into a navigation mesh
 * and puts a crowd on it. Creation only marks the bake as due and registers the surface with the
 * scene's NavigationSystem; Bake does the work and can be run again at any time. Each bake drops
 * the old crowd and mesh, collects the geometry afresh, then takes a mesh from a small
 * process-wide cache or bakes a new one. Surfaces with equal input may therefore share one mesh,
 * but each has a crowd of its own.
 */
#include "engine/nav/NavSurface.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/nav/NavSources.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/scene/Scene.h"

namespace lootline {

void NavSurface::Describe(TypeBuilder<NavSurface>& t) {
    t.Field("agentRadius", &NavSurface::agentRadius).AtMost(kMaxSize).AtLeast(0).Unit("units");
    t.Field("agentHeight", &NavSurface::agentHeight).AtMost(kMaxSize).Above(0).Unit("units");
    t.Field("maxSlope", &NavSurface::maxSlope).AtLeast(0).Below(90).Unit("degrees");
    t.Field("maxClimb", &NavSurface::maxClimb).AtMost(kMaxSize).AtLeast(0).Unit("units");
    t.Field("cellSize", &NavSurface::cellSize).AtMost(kMaxSize).Above(0).Unit("units");
    t.Field("floors", &NavSurface::floors);
    t.Method("Bake", [](NavSurface& s) { s.Bake(); });
}

void NavSurface::OnCreate() {
    if (!HasScene()) return;
    pending_ = true;
    GetScene().Service<NavigationSystem>().AddSurface(*this);
}

void NavSurface::OnDestroy() {
    if (HasScene())
        if (NavigationSystem* s = GetScene().FindService<NavigationSystem>()) s->RemoveSurface(*this);
    // The crowd borrows the mesh, so it has to go first.
    crowd_.reset();
    mesh_.reset();
}

namespace {

// Every active object at or below `root`, depth first; `skip` answers subtrees to leave out.
template <class Visit, class Skip>
void Walk(const SceneObject& root, Visit&& visit, Skip&& skip) {
    // An inactive or skipped object takes its whole subtree with it, since the return comes before
    // both the visit and the children.
    if (!root.ActiveInHierarchy() || skip(root)) return;
    visit(root);
    for (const Transform* child : root.Xform().Children()) Walk(child->Owner(), visit, skip);
}

}  // namespace

// Floors are followed by reference and may lie outside this object's subtree, whereas obstacles
// come only from the subtree.
void NavSurface::Collect(NavGeometry& out) const {
    std::vector<const SceneObject*> floorObjects;
    for (const Ref<SceneObject>& f : floors)
        if (const SceneObject* o = f.Get()) floorObjects.push_back(o);
    const auto isFloor = [&](const SceneObject& o) {
        return std::find(floorObjects.begin(), floorObjects.end(), &o) != floorObjects.end();
    };
    const auto none = [](const SceneObject&) { return false; };

    for (const SceneObject* floor : floorObjects) {
        // A floor below another floor is walked with it.
        bool nested = false;
        // With floors A and B, B being a child of A, B is passed over here and its triangles are
        // added once, through A, instead of twice.
        for (const Transform* p = floor->Xform().Parent(); p && !nested; p = p->Parent()) nested = isFloor(p->Owner());
        if (nested) continue;
        Walk(*floor, [&](const SceneObject& o) {
            for (const auto& c : o.Components())
                if (const NavSource* src = FindNavSource(*c); src && src->walkable && c->Enabled()) src->walkable(*c, out);
        }, none);
    }
    // Floor subtrees are left out, so a floor's own collider doesn't carve it away; an object
    // parented under a floor doesn't block either.
    Walk(Owner(), [&](const SceneObject& o) {
        for (const auto& c : o.Components())
            if (const NavSource* src = FindNavSource(*c); src && src->obstacle && c->Enabled()) src->obstacle(*c, out);
    }, isFloor);
}

namespace {

bool Same(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Order counts: the same elements listed differently are a miss, which costs only a new bake.
template <class T, class Eq>
bool SameList(const std::vector<T>& a, const std::vector<T>& b, Eq eq) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!eq(a[i], b[i])) return false;
    return true;
}

// Compares exactly, with no tolerance, because a match hands out the mesh without further checks.
// A field added to NavGeometry or NavBakeSettings must be compared here too, or a mesh baked from
// another value would be returned.
bool SameBake(const NavGeometry& a, const NavBakeSettings& sa, const NavGeometry& b, const NavBakeSettings& sb) {
    auto vec = [](const Vec3& x, const Vec3& y) { return Same(x, y); };
    auto index = [](uint32_t x, uint32_t y) { return x == y; };
    auto box = [](const NavBox& x, const NavBox& y) {
        return Same(x.center, y.center) && Same(x.halfSize, y.halfSize) && x.rotation.w == y.rotation.w &&
               x.rotation.x == y.rotation.x && x.rotation.y == y.rotation.y && x.rotation.z == y.rotation.z;
    };
    return sa.agentRadius == sb.agentRadius && sa.agentHeight == sb.agentHeight && sa.maxSlope == sb.maxSlope &&
           sa.maxClimb == sb.maxClimb && sa.cellSize == sb.cellSize && sa.cellHeight == sb.cellHeight &&
           SameList(a.walkableVertices, b.walkableVertices, vec) && SameList(a.walkableTriangles, b.walkableTriangles, index) &&
           SameList(a.obstacleBoxes, b.obstacleBoxes, box) && SameList(a.obstacleVertices, b.obstacleVertices, vec) &&
           SameList(a.obstacleTriangles, b.obstacleTriangles, index);
}

// The last few meshes baked, with what they were baked from: a bake is a pure function of its
// geometry and settings, and one level is often baked again (a retry in a new scene, the rounds
// that prove a generated level, then its round), so the same input shares the mesh instead of
// baking it again (a few milliseconds each).
struct BakeCache {
    struct Entry {
        NavGeometry geometry;
        NavBakeSettings settings;
        std::shared_ptr<const NavMesh> mesh;
    };
    static constexpr size_t kKept = 4;
    std::mutex mutex;
    std::vector<Entry> entries;  // the newest last

    // Answers a shared pointer by value, so the mesh outlives its entry if that is dropped once
    // the lock is released.
    std::shared_ptr<const NavMesh> Find(const NavGeometry& g, const NavBakeSettings& s) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Entry& e : entries)
            if (SameBake(e.geometry, e.settings, g, s)) return e.mesh;
        return nullptr;
    }
    void Add(const NavGeometry& g, const NavBakeSettings& s, std::shared_ptr<const NavMesh> mesh) {
        std::lock_guard<std::mutex> lock(mutex);
        // Drops the oldest added, not the least used: with A, B, C, D kept, finding A doesn't move
        // it, and adding E removes A. Surfaces holding A keep it alive.
        if (entries.size() >= kKept) entries.erase(entries.begin());
        entries.push_back({g, s, std::move(mesh)});
    }
};

BakeCache& SharedBakes() {
    static BakeCache cache;
    return cache;
}

}  // namespace

// Frees only the cache's share; surfaces keep the meshes they hold. It takes the lock itself
// because it bypasses Find and Add.
void NavSurface::ForgetSharedBakes() {
    BakeCache& cache = SharedBakes();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.entries.clear();
}

// False leaves the surface with neither mesh nor crowd, and no longer pending.
bool NavSurface::Bake() {
    pending_ = false;
    if (HasScene())
        if (NavigationSystem* s = GetScene().FindService<NavigationSystem>()) s->ReleaseAgentsOf(*this);
    crowd_.reset();
    mesh_.reset();
    // Collect appends, so it must start from empty geometry.
    geometry_ = NavGeometry{};
    Collect(geometry_);

    // cellHeight stays 0, meaning half the cell size: a cellSize of 0.2 gives 0.1.
    NavBakeSettings settings;
    settings.agentRadius = agentRadius;
    settings.agentHeight = agentHeight;
    settings.maxSlope = maxSlope;
    settings.maxClimb = maxClimb;
    settings.cellSize = cellSize;
    if (std::shared_ptr<const NavMesh> known = SharedBakes().Find(geometry_, settings)) {
        mesh_ = std::move(known);
        crowd_ = std::make_unique<NavCrowd>(*mesh_);
        return true;
    }
    // Without a scene the bake still runs, but a failure is told only by the return value.
    Log* log = HasScene() ? &GetLog() : nullptr;
    NavBakeResult result = BakeNavMesh(geometry_, settings, log);
    if (result.status != NavBakeStatus::Ok) {
        if (log) {
            std::string why = result.message;
            if (floors.empty()) why += " (the surface names no floors)";
            log->Warn("NavSurface on '" + OwnerName() + "' has no navigation mesh: " + why);
        }
        return false;
    }
    mesh_ = std::shared_ptr<const NavMesh>(std::move(result.mesh));
    // Only successful bakes get here, so a failed input is baked anew each time.
    SharedBakes().Add(geometry_, settings, mesh_);
    crowd_ = std::make_unique<NavCrowd>(*mesh_);
    return true;
}

}  // namespace lootline
