#include "game/sound/SoundCues.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/arm/HandController.h"
#include "game/round/Round.h"

namespace lootline {

namespace {

// A string is taken bare because dump() would put quotes round it; the number 3 gives "3" and a
// boolean "true".
std::string TextOf(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

// Heading change in degrees, folded into [-180, 180).
float DeltaAngle(float from, float to) {
    // fmod keeps the sign of its first argument, hence the correction below: from 350 to 10 gives
    // -160, then 200, and so a turn of 20.
    float d = std::fmod(to - from + 180.0f, 360.0f);
    if (d < 0) d += 360;
    return d - 180;
}

}  // namespace

void SoundCue::Describe(TypeBuilder<SoundCue>& t) {
    t.Field("event", &SoundCue::event);
    // A row without its event would load and never play.
    t.Rule("event", [](const SoundCue& c) { return c.event.Name().empty() ? std::string("the trace event the cue plays on") : std::string(); });
    t.Field("field", &SoundCue::field);
    t.Field("equals", &SoundCue::equals);
    t.Field("clip", &SoundCue::clip);
    t.Field("volume", &SoundCue::volume).AtLeast(0).AtMost(1);
    t.Field("pitchBy", &SoundCue::pitchBy);
    t.Field("semitones", &SoundCue::semitones).AtLeast(-24).AtMost(24);
    t.Field("minInterval", &SoundCue::minInterval).AtLeast(0).Unit("s");
}

bool SoundCue::Matches(const Json& line) const {
    if (event != TraceEventOf(line)) return false;
    if (field.empty()) return true;
    auto it = line.find(field);
    return it != line.end() && TextOf(*it) == equals;
}

// Twelve semitones double the pitch: a field value of 3 at 2 semitones each gives 2^(6/12), about
// 1.41. A missing or non-numeric field leaves the pitch at 1.
float SoundCue::PitchFor(const Json& line) const {
    if (pitchBy.empty()) return 1;
    auto it = line.find(pitchBy);
    if (it == line.end() || !it->is_number()) return 1;
    return std::pow(2.0f, it->get<float>() * semitones / 12.0f);
}

void SoundCues::Describe(TypeBuilder<SoundCues>& t) {
    t.Field("cues", &SoundCues::cues);
    t.Field("stretchLoop", &SoundCues::stretchLoop);
    t.Field("stretchPitchLow", &SoundCues::stretchPitchLow).AtLeast(0.25).AtMost(4);
    t.Field("stretchPitchHigh", &SoundCues::stretchPitchHigh).AtLeast(0.25).AtMost(4);
    t.Field("turnClip", &SoundCues::turnClip);
    t.Field("turnAngle", &SoundCues::turnAngle).Above(0).AtMost(180).Unit("degrees");
}

void SoundCues::OnEnable() {
    if (!HasScene() || listener_) return;
    // Heard indexes this by cue, so `cues` must not grow while the listener is on.
    lastPlayed_.assign(cues.size(), -1);
    listener_ = GetScene().GetTrace().AddListener([this](const Json& line) { Heard(line); });
}

void SoundCues::OnDisable() {
    // The listener captures `this`, so it must not outlive the component; the 0 below lets
    // OnEnable register again.
    if (listener_ && HasScene()) GetScene().GetTrace().RemoveListener(listener_);
    listener_ = 0;
}

void SoundCues::Heard(const Json& line) {
    const double now = GetScene().Clock().time;
    for (size_t i = 0; i < cues.size(); ++i) {
        const SoundCue& c = cues[i];
        if (!c.Matches(line)) continue;
        // A line skipped here does not restart the interval: at 0.1 s, lines at 0, 0.06 and 0.12
        // play the first and third.
        if (lastPlayed_[i] >= 0 && now - lastPlayed_[i] < c.minInterval) continue;
        lastPlayed_[i] = now;
        Play(c.clip, c.volume, c.PitchFor(line));
    }
}

void SoundCues::Play(const std::string& clip, float volume, float pitch) {
    if (!clip.empty()) GetScene().Service<AudioSystem>().PlayOneShot(clip, volume, pitch);
}

void SoundCues::OnUpdate() {
    Round& round = Round::Of(*this);
    HandController* hand = round.HostHand();
    AudioSource* loop = stretchLoop.Get();
    const float dt = DeltaTime();
    if (!hand || !round.startRoundClicked || hand->freeze || !hand->Owner().ActiveInHierarchy() || dt <= 0) {
        if (loop && loop->IsPlaying()) loop->Stop();
        tracked_ = false;
        return;
    }
    const Transform& t = hand->Xform();
    const Vec3 position = t.Position();
    const float heading = t.Euler().y;
    if (!tracked_) {
        tracked_ = true;
        lastPosition_ = position;
        headingFrom_ = heading;
        return;
    }
    const float speed = glm::length(position - lastPosition_) / dt;
    lastPosition_ = position;

    const bool moving = speed > 0.05f * hand->speed;
    if (loop) {
        const float a = std::clamp(speed / hand->speed, 0.0f, 1.0f);
        loop->SetPitch(stretchPitchLow + (stretchPitchHigh - stretchPitchLow) * a);
        if (moving && !loop->IsPlaying() && GetScene().Service<AudioSystem>().HasDevice()) loop->Play();
        if (!moving && loop->IsPlaying()) loop->Stop();
    }
    if (std::fabs(DeltaAngle(headingFrom_, heading)) >= turnAngle) {
        headingFrom_ = heading;
        Play(turnClip, 1, 1);
    }
}

}  // namespace lootline
