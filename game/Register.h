// Registers the game's component types, records and data assets for loading by name, the level
// catalogue's checking loader, and the start-up frame settings (a before-scene-load hook). Each
// subsystem adds its types in Register.cpp. Call once, before the first scene loads.
#pragma once

namespace lootline {

void RegisterGameTypes();

// Everything a game scene needs before it loads: the types of every engine service (assets,
// physics, navigation, animation, rendering, UI), the game's types and the engine glue that links
// the services. Only the first call registers; later ones do nothing. What a program or test that
// runs game scenes calls at start-up.
void RegisterEngineAndGameTypes();

}  // namespace lootline
