// The safe: the goal of every level. At each round start it fills itself with jewels at its
// markers (once per fill: a lost round's retry keeps them); when the round is won it opens and
// hands its jewels one by one to the hand, then tells the manager the hand may retract.
//
// Trace: "safeHandOver" with `count` (jewels handed over) when the last one has gone.
#pragma once

#include <memory>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"

namespace lootline {

class JewelController;

class SafeController : public Component {
    LOOTLINE_TYPE(SafeController)

    static constexpr float kJewelInterval = 0.03f;  // [s] between two jewels handed over
    static constexpr float kAfterHandOver = 1.0f;   // [s] before the hand may retract

    // ---- authored ----
    Ref<Collider> thisCollider;  // a trigger from each round start until the win
    Ref<Animator> thisAnimator;  // triggers "Open" and "Reset"
    std::shared_ptr<AnimationClip> firstClip;   // only its length is used
    std::shared_ptr<AnimationClip> secondClip;  // only its length is used

    void OnStart() override;

    // ---- run time, read only from outside ----
    bool IsGeneratedJewel() const { return isGeneratedJewel; }
    const std::vector<Ref<JewelController>>& Jewels() const { return jewels; }  // in hand-over order

    void GenerateJewels();
    // Right after GameStart: fills the safe if needed and gathers its jewels.
    void CollectJewel();
    void CollectAllJewelInHnad();  // EndRound
    void ResetState();             // GameStart

    Routine CollectInHand();

private:
    bool isGeneratedJewel = false;
    std::vector<Ref<JewelController>> jewels;
    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
