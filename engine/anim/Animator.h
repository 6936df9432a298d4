// Animator: plays an AnimatorController on its scene object. Game code sets named triggers
// ("Punch", "Open"); the animator moves from state to state, poses the objects its clips name
// (local position, rotation and scale) and calls the clips' events on its own object's components.
//
// When: every frame at FramePoint::AfterRoutines, that is after the per-frame steps, the
// navigation agents and the due routines, and before the after-update steps (camera follow) see
// the pose. A trigger set anywhere before that point is seen in the same frame.
//
// Fields: `controller` (an asset path); the component's own "enabled" flag pauses it. While the
// animator is disabled or its object inactive nothing advances; it goes on where it was.
// Binding: on its first frame (and when `controller` changes) the animator finds the objects its
// clips' tracks name; a track naming a missing child is skipped with one warning.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/ControllerPlayback.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace lootline {

class Animator : public Component {
    LOOTLINE_TYPE(Animator)

public:
    std::shared_ptr<AnimatorController> controller;  // authored; a new one starts at its entry state

    // Also callable from authored events, as "SetTrigger" / "ResetTrigger" with a string.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const;

    // Empty before the animator's first frame and without a controller.
    const std::string& CurrentStateName() const;
    // See ControllerPlayback::NormalizedTime.
    float NormalizedTime() const;
    bool InTransition() const { return playback_.InTransition(); }
    // Seconds of the clip played by that state (or of the clip of that name); 0 when unknown.
    float ClipLength(std::string_view stateOrClipName) const;

    // One frame of play; the scene's AnimationSystem calls it.
    void Advance(float dt);

    void OnEnable() override;
    void OnDisable() override;

private:
    void Bind();
    void Pose();
    void FireEvents();
    void Call(const AnimState& state, const ClipEvent& e);

    ControllerPlayback playback_;
    std::shared_ptr<AnimatorController> bound_;  // the controller the targets below belong to
    // Per state, per track of its clip: the object the track moves (none: missing, skipped).
    std::vector<std::vector<Ref<SceneObject>>> targets_;
    // Per track of the current clip: the pose its cross-fade starts from.
    std::vector<LocalPose> fadeFrom_;
    // Events that found no receiver: warned about once, then skipped quietly.
    std::vector<const ClipEvent*> silentEvents_;
};

}  // namespace lootline
