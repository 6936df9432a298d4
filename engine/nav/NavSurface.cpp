/*
 * Turns the scene objects around a surface into a navigation mesh and a crowd that runs on it.
 * Creation marks the surface pending and adds it to the scene's NavigationSystem; Bake clears that
 * mark, drops the old results, has Collect gather geometry through the registered sources, and
 * builds anew. Mesh and crowd exist together or not at all, and the crowd is built on the mesh, so
 * it is released first.
 */
#include "engine/nav/NavSurface.h"

#include <algorithm>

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
    crowd_.reset();
    mesh_.reset();
}

namespace {

// Every active object at or below `root`, depth first; `skip` answers subtrees to leave out.
template <class Visit, class Skip>
void Walk(const SceneObject& root, Visit&& visit, Skip&& skip) {
    // An inactive or skipped object ends the descent, so its children are left out too.
    if (!root.ActiveInHierarchy() || skip(root)) return;
    visit(root);
    for (const Transform* child : root.Xform().Children()) Walk(child->Owner(), visit, skip);
}

}  // namespace

void NavSurface::Collect(NavGeometry& out) const {
    std::vector<const SceneObject*> floorObjects;
    // References that resolve to no object drop out here.
    for (const Ref<SceneObject>& f : floors)
        if (const SceneObject* o = f.Get()) floorObjects.push_back(o);
    const auto isFloor = [&](const SceneObject& o) {
        return std::find(floorObjects.begin(), floorObjects.end(), &o) != floorObjects.end();
    };
    const auto none = [](const SceneObject&) { return false; };

    for (const SceneObject* floor : floorObjects) {
        // A floor below another floor is walked with it.
        bool nested = false;
        for (const Transform* p = floor->Xform().Parent(); p && !nested; p = p->Parent()) nested = isFloor(p->Owner());
        if (nested) continue;
        Walk(*floor, [&](const SceneObject& o) {
            for (const auto& c : o.Components())
                if (const NavSource* src = FindNavSource(*c); src && src->walkable && c->Enabled()) src->walkable(*c, out);
        }, none);
    }
    // Passing isFloor as the skip cuts off whole floor subtrees, so nothing under a floor becomes
    // an obstacle. If the owner is itself a floor, this walk visits nothing.
    Walk(Owner(), [&](const SceneObject& o) {
        for (const auto& c : o.Components())
            if (const NavSource* src = FindNavSource(*c); src && src->obstacle && c->Enabled()) src->obstacle(*c, out);
    }, isFloor);
}

bool NavSurface::Bake() {
    pending_ = false;
    // Agents are released while the crowd still exists; the resets below destroy it.
    if (HasScene())
        if (NavigationSystem* s = GetScene().FindService<NavigationSystem>()) s->ReleaseAgentsOf(*this);
    crowd_.reset();
    mesh_.reset();
    geometry_ = NavGeometry{};
    Collect(geometry_);

    NavBakeSettings settings;
    settings.agentRadius = agentRadius;
    settings.agentHeight = agentHeight;
    settings.maxSlope = maxSlope;
    settings.maxClimb = maxClimb;
    settings.cellSize = cellSize;
    // Without a scene there is no log, and a failed bake shows only in the return value.
    Log* log = HasScene() ? &GetLog() : nullptr;
    NavBakeResult result = BakeNavMesh(geometry_, settings, log);
    if (result.status != NavBakeStatus::Ok) {
        if (log) {
            std::string why = result.message;
            if (floors.empty()) why += " (the surface names no floors)";
            log->Warn("NavSurface on '" + OwnerName() + "' has no navigation mesh: " + why);
        }
        // The old mesh is already gone, so a failed bake leaves the surface with none, and
        // pending_ stays false.
        return false;
    }
    mesh_ = std::move(result.mesh);
    crowd_ = std::make_unique<NavCrowd>(*mesh_);
    return true;
}

}  // namespace lootline
