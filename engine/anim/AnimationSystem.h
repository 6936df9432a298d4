// The scene's animation service: advances every enabled Animator of active objects once a frame,
// at FramePoint::AfterRoutines, with the frame time. Animators join and leave it themselves
// (when enabled and disabled); one that joins during the step plays from the next frame.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/scene/Scene.h"

namespace lootline {

class Animator;

class AnimationSystem : public SceneSystem {
public:
    explicit AnimationSystem(Scene& scene) : scene_(scene) {}
    void Step(FramePoint point) override;

    void Add(Animator& animator);
    void Remove(Animator& animator);
    size_t Count() const;

private:
    Scene& scene_;
    std::vector<Animator*> animators_;  // null where one left during the step
    bool stepping_ = false;
    bool holes_ = false;
};

}  // namespace lootline
