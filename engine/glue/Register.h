// The links between the engine's services that none of them may know of itself: what mesh
// renderers and colliders give a navigation surface to bake, and the mesh renderer's mesh for a
// mesh collider that names none. Call once at start-up, after the services' Register functions.
#pragma once

namespace lootline {

void RegisterEngineGlue();

}  // namespace lootline
