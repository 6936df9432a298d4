#include "engine/scene/Component.h"

#include <algorithm>

#include "engine/scene/Scene.h"

namespace lootline {

Transform& Component::Xform() const { return owner_->Xform(); }
Scene& Component::GetScene() const {
    (void)LOOTLINE_CHECK(HasScene(), "GetScene of a component in no scene (a template's, or not on an object)");
    return *owner_->GetScene();
}
bool Component::HasScene() const { return owner_ && owner_->GetScene(); }
const std::string& Component::OwnerName() const { return owner_->Name(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (HasScene() && !dead_) GetScene().ComponentEnabledChanged(*this);
}

bool Component::ActiveAndEnabled() const {
    return enabled_ && !dead_ && owner_ && owner_->ActiveInHierarchy() && !owner_->IsPrototype();
}

RoutineId Component::StartRoutine(Routine routine) {
    if (!HasScene()) return 0;
    return GetScene().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
    if (HasScene()) GetScene().StopRoutine(id);
}

void Component::StopAllRoutines() {
    if (HasScene()) GetScene().StopRoutines(*this);
}

Routine Component::Tween(float duration, const Curve& curve, std::function<void(float)> apply, float startClock) {
    return RunTween(duration, curve, std::move(apply), startClock);
}

Routine Component::Tween(float duration, std::function<void(float)> apply, float startClock) {
    return RunTween(duration, std::nullopt, std::move(apply), startClock);
}

// Every timed move of the game runs through here, so its frame-by-frame values are these: the
// clock is clamped to the duration, so the end value is applied exactly once.
Routine Component::RunTween(float duration, std::optional<Curve> curve, std::function<void(float)> apply,
                            float clock) {
    if (!(duration > 0)) {
        apply(curve ? curve->Evaluate(1) : 1.0f);
        co_return;
    }
    while (clock < duration) {
        // A hurrying scene ends the move on this step, with the end value applied once as always.
        const bool hurry = HasScene() && GetScene().Hurrying();
        clock = hurry ? duration : std::min(clock + DeltaTime(), duration);
        const float u = clock / duration;
        apply(curve ? curve->Evaluate(u) : u);
        co_await NextFrame{};
    }
}

float Component::DeltaTime() const { return HasScene() ? GetScene().Clock().deltaTime : 0.0f; }

Log& Component::GetLog() const {
    static Log orphan;
    return HasScene() ? GetScene().GetLog() : orphan;
}

}  // namespace lootline
