// An animator controller: the states an Animator can be in, each playing a clip, and the
// transitions between them, taken on named triggers (from one state or from any state) or when a
// state's clip has played far enough. Authored as JSON (docs/animation.md); a transition that
// names an unknown state, or a controller without states, is refused when it loads.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace lootline {

struct AnimTransition {
    int to = -1;            // index of the target state
    int trigger = -1;       // index into AnimatorController::triggers; -1 when it needs none
    float exitTime = -1;    // normalised time of the source state it waits for; < 0: none
    float duration = 0;     // cross-fade [seconds, >= 0]; 0 cuts at once
};

struct AnimState {
    std::string name;
    std::shared_ptr<AnimationClip> clip;  // none: the state holds whatever pose there is
    bool loop = false;
    std::vector<AnimTransition> transitions;  // tried in authored order

    float Length() const { return clip ? clip->length : 0.0f; }
};

class AnimatorController {
public:
    std::vector<AnimState> states;             // at least one
    std::vector<AnimTransition> anyState;      // tried before the current state's own
    std::vector<std::string> triggers;         // every trigger name a transition uses, once
    int entry = 0;                             // state entered when an animator starts
    float crossFade = 0;                       // default transition duration [seconds]

    // -1 when there is none of that name.
    int FindState(std::string_view name) const;
    int FindTrigger(std::string_view name) const;
    // The length of the clip played by the state of that name, or of the clip of that name;
    // 0 when there is neither.
    float ClipLength(std::string_view stateOrClipName) const;
};

// Reads a controller from its JSON form; false with the failure in `ctx`. Clips are asset paths
// (loaded through `ctx`) or written inline.
bool ReadAnimatorController(const Json& json, AnimatorController& controller, ReadContext& ctx);
std::shared_ptr<void> LoadAnimatorControllerAsset(const Json& json, ReadContext& ctx);

template <>
inline std::string TypeNameOf<AnimatorController>() {
    return "AnimatorController";
}

}  // namespace lootline
