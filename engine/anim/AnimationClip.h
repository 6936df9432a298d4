// An animation clip: keyframed local position, rotation and scale of objects at or below the
// animated object, and clip events (named calls made at a time in the clip). Clips are authored as
// JSON (docs/animation.md) and played by an Animator through its controller; game code that only
// needs a clip's length holds a std::shared_ptr<AnimationClip> field and reads Length().
//
// Rotation keys are Euler degrees per component (x, y, z, applied z, then x, then y, as everywhere
// in the engine), so a key can spin past 360. A component without a curve is left as it is.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Curve.h"
#include "engine/core/Json.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace lootline {

// The local placement a track writes.
struct LocalPose {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
};

// Which parts of a pose a track animates.
enum PosePart : uint8_t { kPosePosition = 1, kPoseRotation = 2, kPoseScale = 4 };

struct ClipTrack {
    std::string path;  // child path from the animated object ("Arm/Hand"); "" is the object itself
    Curve position[3];  // x, y, z [units]; an empty curve leaves that component alone
    Curve rotation[3];  // Euler x, y, z [degrees]
    Curve scale[3];
    uint8_t parts = 0;  // PosePart bits of the non-empty curves (set by Refresh)

    // Recomputes `parts` after the curves changed.
    void Refresh();
    // Writes the animated components at `time` (seconds into the clip) over `pose`; the others keep
    // the values `pose` came with.
    void Apply(float time, LocalPose& pose) const;
};

struct ClipEvent {
    float time = 0;    // seconds into the clip [0, length]
    std::string call;  // an operation of the animated object's components, by its described name
    Json arg;          // null, or the bool, number or string handed to an operation that takes one
};

class AnimationClip {
public:
    std::string name;    // for messages; optional
    float length = 0;    // seconds [>= 0]
    bool loop = false;   // a state may override it
    std::vector<ClipTrack> tracks;
    std::vector<ClipEvent> events;  // sorted by time

    float Length() const { return length; }

    // Clip time after `elapsed` seconds of play: wrapped into [0, length) when looping, held at
    // [0, length] otherwise. A clip of length 0 is always at 0.
    float TimeAt(double elapsed, bool looping) const;

    // Calls `fire(event)` for each event whose time is passed while play goes from `from` to `to`
    // seconds (from < t <= to; from <= t when `fromStart`, the pass that begins a state). A looping
    // clip fires each event once per pass, at most kMaxPassesPerStep passes per call.
    template <class F>
    void ForEachEventBetween(double from, double to, bool fromStart, bool looping, F&& fire) const;

    static constexpr int kMaxPassesPerStep = 16;
};

// Reads a clip from its JSON form; false with the failure (JSON path and what was expected) in
// `ctx`. An event naming an operation that no registered component type offers (with a matching
// argument) is refused.
bool ReadAnimationClip(const Json& json, AnimationClip& clip, ReadContext& ctx);
// The asset loader (registered by RegisterAnimTypes).
std::shared_ptr<void> LoadAnimationClipAsset(const Json& json, ReadContext& ctx);

template <>
inline std::string TypeNameOf<AnimationClip>() {
    return "AnimationClip";
}

template <class F>
void AnimationClip::ForEachEventBetween(double from, double to, bool fromStart, bool looping, F&& fire) const {
    if (events.empty() || to < from || (to == from && !fromStart)) return;
    auto inWindow = [&](double t) { return (fromStart ? t >= from : t > from) && t <= to; };
    if (!looping || length <= 0) {
        for (const ClipEvent& e : events)
            if (inWindow(e.time)) fire(e);
        return;
    }
    const double len = length;
    // Event times lie in [0, length], so no pass before the one holding `from` can reach past it.
    double first = std::floor(std::max(from, 0.0) / len);
    const double last = std::floor(to / len);
    if (last - first >= kMaxPassesPerStep) first = last - (kMaxPassesPerStep - 1);
    for (double pass = first; pass <= last; pass += 1)
        for (const ClipEvent& e : events)
            if (inWindow(pass * len + e.time)) fire(e);
}

}  // namespace lootline
