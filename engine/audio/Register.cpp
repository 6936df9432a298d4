/*
 * Adds the two audio component types to the registry and declares the one-shot trace event.
 */
#include "engine/audio/Register.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"

namespace lootline {

void RegisterAudioTypes() {
    Registry::Get().Add<AudioSource>();
    Registry::Get().Add<AudioListener>();
    RegisterTraceEvents({events::sound});
}

}  // namespace lootline
