// AudioSource: a clip played from a scene object: the music loop, the arm's stretching loop, a
// sound a prefab makes when it appears.
//
// Fields: `clip` (asset path of a .wav or .ogg), `volume` [0, 1], `pitch` (playback speed, 0.25 to
// 4: 2 is an octave up), `loop`, `playOnStart` (plays at the first-frame step), `spatial` (placed
// at the object and heard from the listener's place; off: heard as is, like the UI), `music`
// (follows the music switch, not the sound switch). Pitch and volume may change while it plays.
// Disabling the component or destroying its object stops it; Play again starts from the beginning.
// Without a device it plays nothing and IsPlaying answers false.
#pragma once

#include <string>

#include "engine/scene/Component.h"

namespace lootline {

class AudioSource : public Component {
    LOOTLINE_TYPE(AudioSource)

public:
    std::string clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnStart = false;
    bool spatial = false;
    bool music = false;

    // Also callable from authored events.
    void Play();
    void Stop();
    bool IsPlaying() const;
    void SetVolume(float v);
    void SetPitch(float p);

    void OnStart() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Changed();
    int voice_ = 0;
};

// AudioListener: where the player hears from; put it on the camera. The first enabled one counts.
class AudioListener : public Component {
    LOOTLINE_TYPE(AudioListener)

public:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace lootline
