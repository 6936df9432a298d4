// SoundCues: the round's sounds, played from what the round already reports, so that no rule of
// the round knows of them. A cue names a trace event ("jewelCollected", "officerState", "click",
// ...) and the clip it plays, optionally only when one of the line's fields has a given value, with
// its pitch raised by a numeric field (a dearer jewel chimes higher) and at most so often (the
// arrow's ticks). The hand's own motion is heard too: the stretching loop while it moves, its pitch
// following the hand's speed, and a turn when its heading swings far enough. (A refused move is
// heard through its own trace line, "handBump", from game/feedback.)
//
// Authored as data in assets/audio/cues.json; a scene that wants sound includes that template.
// Every one-shot is a "sound" trace line (engine/audio/AudioSystem.h), so a round's sounds can be
// checked headless.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Json.h"
#include "engine/core/TraceEvent.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace lootline {

struct SoundCue {
    LOOTLINE_TYPE(SoundCue)

    TraceEvent event;          // the trace event that plays it (a registered one: see game/round/TraceEvents.h)
    std::string field;         // optional: only when this field of the line ...
    std::string equals;        // ... reads this ("Following", "true", "3")
    std::string clip;          // asset path of a .wav or .ogg
    float volume = 1;          // 0..1
    std::string pitchBy;       // optional numeric field of the line ...
    float semitones = 0;       // ... each unit of which raises the pitch this much
    float minInterval = 0;     // s: plays at most this often

    bool Matches(const Json& line) const;
    float PitchFor(const Json& line) const;
};

class SoundCues : public Component {
    LOOTLINE_TYPE(SoundCues)

public:
    std::vector<SoundCue> cues;
    Ref<AudioSource> stretchLoop;   // the arm stretching (a looping source)
    float stretchPitchLow = 0.8f;   // its pitch when the hand barely moves ...
    float stretchPitchHigh = 1.5f;  // ... and at the hand's full forward speed
    std::string turnClip;
    float turnAngle = 35;           // degrees of heading change that make one turn sound

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void Heard(const Json& line);
    void Play(const std::string& clip, float volume, float pitch);

    int listener_ = 0;
    std::vector<double> lastPlayed_;  // per cue: clock time, or below 0 when never
    bool tracked_ = false;            // the hand's last place and heading are known
    Vec3 lastPosition_{0};
    float headingFrom_ = 0;           // degrees: heading at the last turn sound
};

}  // namespace lootline
