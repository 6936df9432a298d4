#include "engine/audio/AudioSystem.h"

#include <AL/al.h>
#include <AL/alc.h>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "engine/assets/AssetRoot.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/SceneObject.h"

namespace lootline {

namespace {

// One-shots beyond this many at once are dropped (a burst of ticks must not eat every voice).
constexpr size_t kMaxOneShots = 24;

// Our world keeps +z forward with +x to the right; OpenAL's looks down -z: z changes sign.
void ToAl(Vec3 v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// Takes ALSA's own error lines.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

// Without a sound card, ALSA prints its own lines ("cannot find card '0'", several of them) and
// OpenAL one more ("Could not open playback device") while it probes; the game says the one line
// that matters. OpenAL reads its log level when first used: it is set to none unless the player
// set one. OpenAL opens libasound at run time, so the library is opened here too (the same copy,
// held loaded) and its error printing is turned off; without the library there is nothing to
// quiet, and the build needs no ALSA.
void QuietAudioLibraries() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    static const bool done = [] {
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (!alsa) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        void* symbol = dlsym(alsa, "snd_lib_error_set_handler");
        if (!symbol) return false;
        SetHandler set;
        static_assert(sizeof(set) == sizeof(symbol));
        std::memcpy(&set, &symbol, sizeof(set));
        return set(&QuietAlsa) == 0;
    }();
    (void)done;
#endif
}

}  // namespace

struct AudioSystem::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::map<const AudioClip*, ALuint> buffers;

    // Order matters: buffers need the context still current, the context must be released before
    // it is destroyed, and the device closes last. The null tests let a half-opened device be
    // cleaned up here too.
    ~Device() {
        for (auto& [clip, buffer] : buffers) alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
    }
    ALuint Buffer(const AudioClip& clip) {
        // The clip's address is the key. It stays valid because clips_ holds each loaded clip
        // until the service ends.
        if (auto it = buffers.find(&clip); it != buffers.end()) return it->second;
        ALuint b = 0;
        alGenBuffers(1, &b);
        // OpenAL copies the samples and wants the size in bytes: 100 stereo frames are 200
        // samples, so 400 bytes.
        alBufferData(b, clip.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip.samples.data(),
                     static_cast<ALsizei>(clip.samples.size() * sizeof(int16_t)), clip.sampleRate);
        buffers[&clip] = b;
        return b;
    }
};

struct AudioSystem::Voice {
    ALuint source = 0;  // 0 without a device
    VoiceSettings settings;
    bool oneShot = false;
    const AudioSource* placedAt = nullptr;  // spatial voices only; cleared when it stops
    std::shared_ptr<const AudioClip> clip;  // keeps the buffer's clip alive
};

AudioSystem::AudioSystem(Scene& scene) : scene_(scene) {}

AudioSystem::~AudioSystem() {
    // Sources go before the device, because OpenAL refuses to delete a buffer that a source still
    // uses.
    for (auto& [id, v] : voices_)
        if (v->source) alDeleteSources(1, &v->source);
    voices_.clear();
    device_.reset();
}

// Unset, empty and "0" answer false; other text, even "no", answers true.
bool AudioSystem::AskedByEnvironment() {
    const char* v = std::getenv("LOOTLINE_AUDIO");
    return v && *v && std::strcmp(v, "0") != 0;
}

bool AudioSystem::OpenDevice() {
    if (device_) return true;
    auto d = std::make_unique<Device>();
    QuietAudioLibraries();
    d->device = alcOpenDevice(nullptr);
    if (d->device) d->context = alcCreateContext(d->device, nullptr);
    if (!d->context || !alcMakeContextCurrent(d->context)) {
        scene_.GetLog().Info("audio: no output device, so the game runs silent");
        return false;
    }
    // Distance does not soften our sounds: placement only pans them.
    alDistanceModel(AL_NONE);
    device_ = std::move(d);
    const ALCchar* name = alcGetString(device_->device, ALC_DEVICE_SPECIFIER);
    scene_.GetLog().Info(std::string("audio: ") + (name ? name : "output device open"));
    return true;
}

bool AudioSystem::HasDevice() const { return device_ != nullptr; }

std::shared_ptr<const AudioClip> AudioSystem::Clip(const std::string& path) {
    if (auto it = clips_.find(path); it != clips_.end()) return it->second;
    Result<std::shared_ptr<const AudioClip>> loaded = LoadAudioClip(AssetRoot(), path);
    std::shared_ptr<const AudioClip> clip;
    if (loaded) clip = *loaded;
    else scene_.GetLog().WarnOnce("audio:clip:" + path, "sound clip " + loaded.Error().Message() + "; it stays silent");
    // A failure is stored as null, so later calls neither read the file again nor warn again.
    clips_[path] = clip;
    return clip;
}

void AudioSystem::PlayOneShot(const std::string& clip, float volume, float pitch) {
    Json fields{{"clip", clip}};
    if (volume != 1) fields["volume"] = volume;
    if (pitch != 1) fields["pitch"] = pitch;
    scene_.GetTrace().Write("sound", fields);
    // The trace line is already written, so a dropped sound still shows in it. With 24 one-shots
    // held, the next is dropped; finished ones count until Step removes them.
    if (!soundOn_ || OneShotsPlaying() >= kMaxOneShots) return;
    // The id is tested before indexing, since voices_[0] would insert an empty entry that later
    // loops would dereference.
    if (const int id = StartVoice(clip, {volume, pitch, false, false}, nullptr)) voices_[id]->oneShot = true;
}

void AudioSystem::CheckClip(const std::string& path) {
    if (clips_.count(path) || !checked_.insert(path).second) return;
    // A clip found sound once in this process is not opened again by the next scene (a headless
    // program that plays many rounds, each a scene of its own, would decode the music each time).
    static std::mutex mutex;
    static std::set<std::string> sound;
    const std::string key = AssetRoot() + "\n" + path;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (sound.count(key)) return;
    }
    if (Result<void> ok = CheckAudioClip(AssetRoot(), path); !ok) {
        scene_.GetLog().WarnOnce("audio:clip:" + path, "sound clip " + ok.Error().Message() + "; it stays silent");
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    sound.insert(key);
}

int AudioSystem::StartVoice(const std::string& clipPath, const VoiceSettings& settings, const AudioSource* placedAt) {
    // Nothing is heard without a device: the clip is checked, with the same warning as a load,
    // but not decoded (the music alone is a tenth of a headless start).
    if (!device_) {
        CheckClip(clipPath);
        return 0;
    }
    std::shared_ptr<const AudioClip> clip = Clip(clipPath);
    if (!clip || clip->samples.empty()) return 0;
    auto v = std::make_unique<Voice>();
    v->settings = settings;
    v->placedAt = placedAt;
    v->clip = clip;
    alGenSources(1, &v->source);
    // No source could be had, for example when the device has run out of them; the voice is
    // dropped before it enters the table.
    if (alGetError() != AL_NO_ERROR) return 0;
    alSourcei(v->source, AL_BUFFER, static_cast<ALint>(device_->Buffer(*clip)));
    // An unplaced voice is relative to the listener and keeps the default position at the origin,
    // so it is heard from the listener's own place.
    alSourcei(v->source, AL_SOURCE_RELATIVE, placedAt ? AL_FALSE : AL_TRUE);
    Apply(*v);
    // The position is set before playing, so the first moments are not heard from the origin.
    if (placedAt) {
        ALfloat p[3];
        ToAl(placedAt->Xform().Position(), p);
        alSourcefv(v->source, AL_POSITION, p);
    }
    alSourcePlay(v->source);
    const int id = nextVoice_++;
    voices_[id] = std::move(v);
    return id;
}

void AudioSystem::Apply(Voice& v) {
    const bool on = v.settings.music ? musicOn_ : soundOn_;
    // A switched-off voice plays on at gain 0 rather than stopping, so music switched back on is
    // heard from where it has got to by then.
    alSourcef(v.source, AL_GAIN, on ? std::clamp(v.settings.volume, 0.0f, 1.0f) : 0.0f);
    alSourcef(v.source, AL_PITCH, std::clamp(v.settings.pitch, 0.25f, 4.0f));
    alSourcei(v.source, AL_LOOPING, v.settings.loop ? AL_TRUE : AL_FALSE);
}

void AudioSystem::ChangeVoice(int voice, const VoiceSettings& settings) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second->settings = settings;
    Apply(*it->second);
}

// Ids only count up and are not handed out again, so a late call with an old id finds nothing
// instead of stopping another sound.
void AudioSystem::StopVoice(int voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    if (it->second->source) {
        alSourceStop(it->second->source);
        alDeleteSources(1, &it->second->source);
    }
    voices_.erase(it);
}

bool AudioSystem::VoicePlaying(int voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end() || !it->second->source) return false;
    ALint state = 0;
    alGetSourcei(it->second->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

size_t AudioSystem::OneShotsPlaying() const {
    return static_cast<size_t>(std::count_if(voices_.begin(), voices_.end(), [](const auto& e) { return e.second->oneShot; }));
}

void AudioSystem::SetSoundOn(bool on) {
    soundOn_ = on;
    for (auto& [id, v] : voices_) Apply(*v);
}

void AudioSystem::SetMusicOn(bool on) {
    musicOn_ = on;
    for (auto& [id, v] : voices_) Apply(*v);
}

void AudioSystem::AddListener(AudioListener& listener) {
    // Enabling twice adds one entry. Order of enabling is kept, and Place listens from the front
    // one.
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) listeners_.push_back(&listener);
}

void AudioSystem::RemoveListener(AudioListener& listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener), listeners_.end());
}

void AudioSystem::Step(FramePoint point) {
    if (point != FramePoint::AfterLateUpdates || !device_) return;
    Place();
    // Finished one-shots give their voices back.
    for (auto it = voices_.begin(); it != voices_.end();) {
        // A voice that ends on its own keeps its entry unless it is a one-shot, because its
        // AudioSource still holds the id.
        ALint state = 0;
        alGetSourcei(it->second->source, AL_SOURCE_STATE, &state);
        if (it->second->oneShot && state == AL_STOPPED) {
            alDeleteSources(1, &it->second->source);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
}

void AudioSystem::Place() {
    if (!listeners_.empty()) {
        const Transform& t = listeners_.front()->Xform();
        ALfloat p[3], f[3], u[3];
        ToAl(t.Position(), p);
        ToAl(t.Forward(), f);
        ToAl(t.Up(), u);
        // OpenAL takes the forward vector first, then up, in one array of six.
        const ALfloat orientation[6] = {f[0], f[1], f[2], u[0], u[1], u[2]};
        alListenerfv(AL_POSITION, p);
        alListenerfv(AL_ORIENTATION, orientation);
    }
    for (auto& [id, v] : voices_) {
        if (!v->placedAt) continue;
        ALfloat p[3];
        // The pointer is not owned; it holds because an AudioSource stops its voice when disabled
        // or destroyed.
        ToAl(v->placedAt->Xform().Position(), p);
        alSourcefv(v->source, AL_POSITION, p);
    }
}

}  // namespace lootline
