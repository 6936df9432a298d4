// The game camera's moves. For now only the operations the round flow calls and its hooks into
// the game events.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"

namespace lootline {

class ArrowController;

class CameraController : public Component {
    LOOTLINE_TYPE(CameraController)

    void OnStart() override;

    void FinishAnimUp();  // the safe has handed over its jewels
    void FinishAnimGo();  // the arm is back: the final move
    void FollowForArrow(ArrowController* inArrow);

private:
    void StartAnim();    // GameStart
    void BringCloser();  // GameOver
    void FinishAnim();   // EndRound
    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
