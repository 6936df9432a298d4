/*
 * Connects scene components to the scene's AudioSystem. An AudioSource keeps just a voice id: Play
 * trades the old id for a new one, Stop gives it up, and setters send the current fields on to the
 * voice while an id is held. Start, disable and destroy hooks drive the same Play and Stop, and
 * listeners add or remove themselves as they are enabled or disabled.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"

namespace lootline {

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip);
    t.Field("volume", &AudioSource::volume).AtLeast(0).AtMost(1);
    t.Field("pitch", &AudioSource::pitch).AtLeast(0.25).AtMost(4);
    t.Field("loop", &AudioSource::loop);
    t.Field("playOnStart", &AudioSource::playOnStart);
    t.Field("spatial", &AudioSource::spatial);
    t.Field("music", &AudioSource::music);
    t.Method("Play", &AudioSource::Play);
    t.Method("Stop", &AudioSource::Stop);
}

void AudioSource::Play() {
    if (!HasScene() || !ActiveAndEnabled()) return;
    AudioSystem& audio = GetScene().Service<AudioSystem>();
    // The old voice goes first, so one component holds at most one. Id 0 is harmless here, and a
    // failed start leaves voice_ at 0.
    audio.StopVoice(voice_);
    voice_ = audio.StartVoice(clip, {volume, pitch, loop, music}, spatial ? this : nullptr);
}

void AudioSource::Stop() {
    if (!voice_ || !HasScene()) return;
    if (AudioSystem* audio = GetScene().FindService<AudioSystem>()) audio->StopVoice(voice_);
    voice_ = 0;
}

bool AudioSource::IsPlaying() const {
    if (!voice_ || !HasScene()) return false;
    const AudioSystem* audio = GetScene().FindService<AudioSystem>();
    return audio && audio->VoicePlaying(voice_);
}

void AudioSource::SetVolume(float v) {
    volume = v < 0 ? 0 : v > 1 ? 1 : v;
    Changed();
}

void AudioSource::SetPitch(float p) {
    // A pitch of 8 becomes 4, and 0.1 becomes 0.25.
    pitch = p < 0.25f ? 0.25f : p > 4 ? 4 : p;
    Changed();
}

void AudioSource::Changed() {
    if (!voice_ || !HasScene()) return;
    // All four settings travel together, so a field written directly takes effect with the next
    // setter call.
    if (AudioSystem* audio = GetScene().FindService<AudioSystem>()) audio->ChangeVoice(voice_, {volume, pitch, loop, music});
}

void AudioSource::OnStart() {
    if (playOnStart) Play();
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

void AudioListener::Describe(TypeBuilder<AudioListener>& t) { (void)t; }

void AudioListener::OnEnable() {
    if (HasScene()) GetScene().Service<AudioSystem>().AddListener(*this);
}

void AudioListener::OnDisable() {
    if (!HasScene()) return;
    if (AudioSystem* audio = GetScene().FindService<AudioSystem>()) audio->RemoveListener(*this);
}

}  // namespace lootline
