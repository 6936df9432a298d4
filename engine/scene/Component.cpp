#include "engine/scene/Component.h"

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

float Component::DeltaTime() const { return HasScene() ? GetScene().Clock().deltaTime : 0.0f; }

Log& Component::GetLog() const {
    static Log orphan;
    return HasScene() ? GetScene().GetLog() : orphan;
}

}  // namespace lootline
