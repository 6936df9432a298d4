// Registers the navigation types: NavSurface and NavAgent. What the engine's mesh renderers and
// colliders give a surface to bake is registered by engine/glue (RegisterEngineGlue). Call once at
// start-up, with the other modules' Register functions.
#pragma once

namespace lootline {

void RegisterNavTypes();

}  // namespace lootline
