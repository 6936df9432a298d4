// Plays one AnimatorController: the current state and how long it has played, a cross-fade in
// progress and the pending triggers. It knows nothing of scene objects: the Animator poses its
// objects and calls clip events from what each Step reports. Step does not allocate.
//
// Triggers work as in common engines: a trigger stays set until a transition takes it; a trigger
// that no transition from the current state uses stays pending (it may be taken by a later state);
// ResetTrigger clears a pending one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"

namespace lootline {

class ControllerPlayback {
public:
    // Starts over with `controller` (none: nothing plays): the next Step enters its entry state.
    // Pending triggers are kept, by name.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* Controller() const { return controller_.get(); }

    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;

    // One frame of play, dt in seconds (usually 1/120 s):
    //  - the first Step enters the entry state at time 0;
    //  - a later Step adds dt to the current state's time and to the cross-fade, then takes at most
    //    one transition: the first any-state transition whose trigger is set, else the first of the
    //    current state's own whose trigger is set (when it has one) and whose exit time has been
    //    reached (when it has one). It consumes the trigger; the new state starts at time 0.
    // A state entered in a step stays for that step. An any-state transition to the current state
    // starts that state again.
    void Step(float dt);

    int State() const { return state_; }  // -1 before the first Step or without a controller
    const AnimState* CurrentState() const;
    double StateTime() const { return time_; }  // seconds since the current state was entered
    // StateTime / clip length: it passes 1 at the end of the first pass and keeps counting
    // (a looping clip halfway through its third pass is at 2.5). 1 for a state of length 0.
    float NormalizedTime() const;
    // Weight of the current state's pose over the pose held when its transition was taken, in
    // [0, 1]; 1 when no cross-fade runs.
    float FadeWeight() const;
    bool InTransition() const { return FadeWeight() < 1; }
    // A state was entered during the last Step (the Animator keeps the pose to fade from).
    bool EnteredThisStep() const { return entered_; }

    // The stretches of clip time the last Step played, for clip events: the state that played on
    // and, after a transition, the state entered (at most two).
    struct Window {
        int state = -1;
        double from = 0, to = 0;  // seconds of that state's time
        bool fromStart = false;   // the window begins the state: an event at `from` counts
    };
    int WindowCount() const { return windowCount_; }
    const Window& WindowAt(int i) const { return windows_[i]; }

private:
    void Enter(int state, float fadeDuration);
    bool Ready(const AnimTransition& t) const;

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<uint8_t> pending_;           // by the controller's trigger index
    std::vector<std::string> otherPending_;  // names none of its transitions use
    int state_ = -1;
    double time_ = 0;
    float fadeTime_ = 0, fadeDuration_ = 0;
    Window windows_[2];
    int windowCount_ = 0;
    bool entered_ = false;
};

}  // namespace lootline
