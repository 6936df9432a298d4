// Registers the game's component types, records and data assets for loading by name, the level
// catalogue's checking loader, and the start-up frame settings (a before-scene-load hook). Each
// subsystem adds its types in Register.cpp. Call once, before the first scene loads.
#pragma once

namespace lootline {

void RegisterGameTypes();

}  // namespace lootline
