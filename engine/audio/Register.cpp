/*
 * Adds the audio component types to the global registry, one by one.
 */
#include "engine/audio/Register.h"

#include "engine/audio/AudioSource.h"

namespace lootline {

void RegisterAudioTypes() {
    Registry::Get().Add<AudioSource>();
    Registry::Get().Add<AudioListener>();
}

}  // namespace lootline
