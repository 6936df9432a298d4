/*
 * Keeps a list of animators and advances them once a frame, letting them join or leave during the
 * walk by nulling the slot of one that leaves and closing the gaps afterwards.
 */
#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"

namespace lootline {

void AnimationSystem::Step(FramePoint point) {
    if (point != FramePoint::AfterRoutines) return;
    const float dt = scene_.Clock().deltaTime;
    stepping_ = true;
    // Fixed count: an animator added by a clip event starts next frame.
    const size_t count = animators_.size();
    // Indexing reads the list afresh each time, so the walk stays valid when Add makes the vector
    // move its storage.
    for (size_t i = 0; i < count; ++i)
        if (Animator* a = animators_[i]) a->Advance(dt);
    stepping_ = false;
    if (holes_) {
        animators_.erase(std::remove(animators_.begin(), animators_.end(), nullptr), animators_.end());
        holes_ = false;
    }
}

void AnimationSystem::Add(Animator& animator) {
    if (std::find(animators_.begin(), animators_.end(), &animator) == animators_.end())
        animators_.push_back(&animator);
}

void AnimationSystem::Remove(Animator& animator) {
    auto it = std::find(animators_.begin(), animators_.end(), &animator);
    if (it == animators_.end()) return;
    // Erasing during the walk would shift the later animators down one place, and the next one
    // would miss its frame.
    if (stepping_) {
        *it = nullptr;  // the step is walking the list
        holes_ = true;
    } else {
        animators_.erase(it);
    }
}

size_t AnimationSystem::Count() const {
    return static_cast<size_t>(std::count_if(animators_.begin(), animators_.end(), [](Animator* a) { return a != nullptr; }));
}

}  // namespace lootline
