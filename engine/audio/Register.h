// Registers the sound types: AudioSource and AudioListener. Call once at start-up, with the other
// modules' Register functions.
#pragma once

namespace lootline {

void RegisterAudioTypes();

}  // namespace lootline
