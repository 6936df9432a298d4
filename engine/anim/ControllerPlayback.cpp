/*
 * Advances one controller through time and decides when to change state. Step moves the clock,
 * records the stretch played as a window, takes at most one ready transition and records the
 * entered state as a second window. Pending triggers live in two places: flags by index for names
 * the controller knows, and a list of names for the others. SetController moves names between the
 * two, so a trigger is held in one of them at a time.
 */
#include "engine/anim/ControllerPlayback.h"

#include <algorithm>

namespace lootline {

// The old flags are turned back into names before `controller_` is replaced, because their indices
// mean something only in the old controller's trigger list. With no new controller every pending
// name waits in `otherPending_`.
void ControllerPlayback::SetController(std::shared_ptr<const AnimatorController> controller) {
    // Pending triggers survive by name: a controller swapped in may use them.
    if (controller_)
        for (size_t i = 0; i < pending_.size(); ++i)
            if (pending_[i]) otherPending_.push_back(controller_->triggers[i]);
    controller_ = std::move(controller);
    pending_.assign(controller_ ? controller_->triggers.size() : 0, 0);
    if (controller_) {
        for (auto it = otherPending_.begin(); it != otherPending_.end();) {
            const int t = controller_->FindTrigger(*it);
            if (t < 0) {
                ++it;
                continue;
            }
            pending_[static_cast<size_t>(t)] = 1;
            it = otherPending_.erase(it);
        }
    }
    // A negative state makes the next Step enter the entry state.
    state_ = -1;
    time_ = 0;
    fadeTime_ = fadeDuration_ = 0;
    windowCount_ = 0;
    entered_ = false;
}

void ControllerPlayback::SetTrigger(std::string_view name) {
    const int t = controller_ ? controller_->FindTrigger(name) : -1;
    if (t >= 0) {
        pending_[static_cast<size_t>(t)] = 1;
        return;
    }
    // Each name is kept once, so the single erase in ResetTrigger is enough to clear it.
    if (std::find(otherPending_.begin(), otherPending_.end(), name) == otherPending_.end())
        otherPending_.emplace_back(name);
}

void ControllerPlayback::ResetTrigger(std::string_view name) {
    const int t = controller_ ? controller_->FindTrigger(name) : -1;
    if (t >= 0) pending_[static_cast<size_t>(t)] = 0;
    auto it = std::find(otherPending_.begin(), otherPending_.end(), name);
    if (it != otherPending_.end()) otherPending_.erase(it);
}

bool ControllerPlayback::IsTriggerSet(std::string_view name) const {
    const int t = controller_ ? controller_->FindTrigger(name) : -1;
    if (t >= 0) return pending_[static_cast<size_t>(t)] != 0;
    return std::find(otherPending_.begin(), otherPending_.end(), name) != otherPending_.end();
}

const AnimState* ControllerPlayback::CurrentState() const {
    // `state_` is 0 or more only after Step has entered a state, which needs a controller, and
    // SetController sets it back to -1; so `controller_` is not null here.
    return state_ >= 0 ? &controller_->states[static_cast<size_t>(state_)] : nullptr;
}

float ControllerPlayback::NormalizedTime() const {
    const AnimState* s = CurrentState();
    if (!s) return 0;
    const float length = s->Length();
    // Not wrapped for looping clips: 5 s into a 2 s clip gives 2.5. A state of length 0 stays at
    // 1, so it meets an exit time of up to 1 at once and a later one never.
    return length > 0 ? static_cast<float>(time_ / length) : 1.0f;
}

// A fade of 0.2 s that has run 0.05 s gives 0.25. The first test also keeps a cut, whose duration
// is 0, from dividing by zero.
float ControllerPlayback::FadeWeight() const {
    if (fadeDuration_ <= 0 || fadeTime_ >= fadeDuration_) return 1;
    return fadeTime_ / fadeDuration_;
}

void ControllerPlayback::Enter(int state, float fadeDuration) {
    state_ = state;
    time_ = 0;
    fadeTime_ = 0;
    fadeDuration_ = fadeDuration;
    entered_ = true;
    // An empty window at time 0, marked as the start, lets an event at 0 count once; the next
    // Step's window also begins at 0 but lacks the mark. There are two slots, enough because Step
    // records at most one window before its single call to Enter.
    windows_[windowCount_++] = Window{state, 0, 0, true};
}

// Both conditions must hold when both are given. The trigger is only looked at here; Step clears
// it once the transition is really taken.
bool ControllerPlayback::Ready(const AnimTransition& t) const {
    if (t.trigger >= 0 && !pending_[static_cast<size_t>(t.trigger)]) return false;
    if (t.exitTime >= 0 && NormalizedTime() < t.exitTime) return false;
    return true;
}

void ControllerPlayback::Step(float dt) {
    windowCount_ = 0;
    entered_ = false;
    if (!controller_ || controller_->states.empty()) return;
    // The first Step ignores dt and tries no transition, so a trigger that is already set is taken
    // on the next Step at the earliest.
    if (state_ < 0) {
        Enter(controller_->entry, 0);
        return;
    }
    // A dt of 0 moves no time and records no window, but transitions are still tried below.
    if (dt > 0) {
        const double from = time_;
        time_ += dt;
        fadeTime_ += dt;
        // Recorded before the transitions are tried, so the old state's last stretch is reported
        // even when this Step leaves it. An exit time reached within this dt counts too: at length
        // 1 and exitTime 0.9, going from 0.895 to 0.903 is enough.
        windows_[windowCount_++] = Window{state_, from, time_, false};
    }
    const AnimTransition* taken = nullptr;
    for (const AnimTransition& t : controller_->anyState)
        if (Ready(t)) {
            taken = &t;
            break;
        }
    if (!taken)
        for (const AnimTransition& t : controller_->states[static_cast<size_t>(state_)].transitions)
            if (Ready(t)) {
                taken = &t;
                break;
            }
    if (!taken) return;
    // Only the taken transition's trigger is cleared; other pending ones wait for later Steps.
    if (taken->trigger >= 0) pending_[static_cast<size_t>(taken->trigger)] = 0;
    Enter(taken->to, taken->duration);
}

}  // namespace lootline
