// How components give a navigation surface its geometry. A component type registers what it
// offers once (engine/glue does it for the engine's mesh renderers and colliders); a surface
// asks every component below it when it bakes.
//
//   walkable: the component's walkable triangles in world space (a floor's mesh or collider).
//             Asked only of components that belong to one of the surface's floors.
//   obstacle: what the component blocks, in world space (a box collider's box). Asked of every
//             other component below the surface; answers false when it blocks nothing just now
//             (a trigger, a disabled collider, an inactive object).
#pragma once

#include <typeindex>

#include "engine/nav/NavMesh.h"

namespace lootline {

class Component;

struct NavSource {
    void (*walkable)(const Component& c, NavGeometry& out) = nullptr;
    bool (*obstacle)(const Component& c, NavGeometry& out) = nullptr;
};

void RegisterNavSource(std::type_index type, NavSource source);
template <class T>
void RegisterNavSource(NavSource source) {
    RegisterNavSource(typeid(T), source);
}
// The entry for the component's own type; null when it gives nothing.
const NavSource* FindNavSource(const Component& c);

}  // namespace lootline
