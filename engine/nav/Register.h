// Registers the navigation types: NavSurface and NavAgent, and what the engine's mesh renderers
// and colliders give a surface to bake. Call once at start-up, with the other modules' Register
// functions.
#pragma once

namespace lootline {

void RegisterNavTypes();

}  // namespace lootline
