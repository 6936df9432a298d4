// The scene's sound service, over OpenAL (OpenAL Soft on the desktop, the browser's Web Audio
// through emscripten's OpenAL on the web).
//
// Device: the service opens none by itself. The program asks for it (OpenDevice) in a window and
// on the web, and headless only when told to (--audio, or LOOTLINE_AUDIO=1), so tests stay silent
// and the same on every machine. Without a device, or when it cannot be opened (one info line),
// everything below still answers and nothing is heard: the game never depends on it.
//
// One-shots: PlayOneShot plays a clip once, not placed in the world, and writes the trace line
// "sound" (clip, with volume and pitch when not 1) whether or not a device is open, so a round's
// sounds can be checked headless. Voices: the AudioSource component's playing clips, placed at
// their objects (or not, see AudioSource). The listener is the first enabled AudioListener
// (usually on the camera); without one it stays at the origin looking down -z.
//
// Clips load on first use through LoadAudioClip (the asset folder's path rule) and are kept for
// the service's life; a clip that does not load is warned about once and plays as silence.
// Without a device a started voice only checks its clip (the same warning), decoding nothing.
//
// When: at FramePoint::AfterLateUpdates, after the camera has followed, the listener and the
// voices take their objects' places and finished one-shots give their voices back.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/TraceEvent.h"
#include "engine/scene/Scene.h"

namespace lootline {

namespace events {
inline constexpr TraceEvent sound{"sound"};  // a one-shot: "clip", and "volume", "pitch" when not 1
}

class AudioListener;
class AudioSource;

struct VoiceSettings {
    float volume = 1;   // 0..1
    float pitch = 1;    // playback speed: 2 is an octave up
    bool loop = false;
    bool music = false; // follows the music switch instead of the sound switch
};

class AudioSystem : public SceneSystem {
public:
    explicit AudioSystem(Scene& scene);
    ~AudioSystem() override;
    void Step(FramePoint point) override;

    // Opens the default output device; false (with one info line) when there is none. Calling it
    // again once open does nothing.
    bool OpenDevice();
    bool HasDevice() const;
    // Whether the environment asks a headless run for sound (LOOTLINE_AUDIO set and not "0").
    static bool AskedByEnvironment();

    void PlayOneShot(const std::string& clip, float volume = 1, float pitch = 1);

    // The player's switches: sounds (one-shots and non-music voices) and music.
    void SetSoundOn(bool on);
    void SetMusicOn(bool on);
    bool SoundOn() const { return soundOn_; }
    bool MusicOn() const { return musicOn_; }

    // The loaded clip, or null (warned once) when it does not load.
    std::shared_ptr<const AudioClip> Clip(const std::string& path);

    // ---- for AudioSource and AudioListener ----
    // Voice ids are above 0; 0 is "none" and every call on it does nothing.
    int StartVoice(const std::string& clip, const VoiceSettings& settings, const AudioSource* placedAt);
    void ChangeVoice(int voice, const VoiceSettings& settings);
    void StopVoice(int voice);
    bool VoicePlaying(int voice) const;
    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);
    size_t OneShotsPlaying() const;

private:
    struct Device;
    struct Voice;
    void Apply(Voice& v);
    void Place();
    // Warns (once) when the clip would not load; without decoding it.
    void CheckClip(const std::string& path);

    Scene& scene_;
    std::unique_ptr<Device> device_;
    std::map<std::string, std::shared_ptr<const AudioClip>> clips_;  // null: did not load
    std::set<std::string> checked_;  // clips checked without a device (CheckClip)
    std::map<int, std::unique_ptr<Voice>> voices_;
    std::vector<AudioListener*> listeners_;
    int nextVoice_ = 1;
    bool soundOn_ = true, musicOn_ = true;
};

}  // namespace lootline
