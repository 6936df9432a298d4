// The thief's body at the start of the corridor; its position and facing are the start of the
// arm. At each round start (and a loss) it stands idle with its own hand showing; when the
// camera's opening move asks, it stretches its arm ("HandToForward"), and just before that clip
// ends (0.99 of its length) the steerable hand and its path appear in its place.
#pragma once

#include <memory>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace lootline {

class ThiefController : public Component {
    LOOTLINE_TYPE(ThiefController)

    // ---- authored ----
    Ref<Animator> thisAnimator;  // triggers "HandToForward" and "Idle"
    std::shared_ptr<AnimationClip> handToForwardAnimation;  // only its length is used
    Ref<SceneObject> realHandObject;  // the thief's own hand, shown while the arm is not stretched

    // The share of the arm clip after which the hand is shown: just before the clip ends.
    static constexpr float kHandShowShare = 0.99f;

    void OnStart() override;

    // The camera's opening move asks the thief to stretch its arm.
    void HandToForward();
    void Idle();             // GameStart and GameOver
    void DisableRealHand();  // called by the arm clip's event

private:
    Routine HandActiveDelay(float delay);
    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
