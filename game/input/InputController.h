// The touch surface: a UI image covering the play area. Each frame it turns the pointer's x into
// calls on the hand by the hand's steering style (read from the hand every frame, so that a style
// the settings screen puts on the hand takes effect with no copy here to mend), as the style's
// row in game/arm/SteeringStyle.cpp says: whether the hand advances by
// itself or while a finger is down, and what a drag does (`gesture`, with its `dragFactor`). A
// free turn builds up over successive drags; a quarter turn comes once a press.
// The first press of the component's life hides the start screen, and no forward motion happens
// before it. The game flow switches the surface off at a round's end and on again at the end of
// the camera's opening move and at each later round start, by letting its image accept pointer
// events or not.
//
// Pointer positions are the platform's (a finger on a phone, the mouse on the desktop), measured
// in points (engine/platform/Input.h), and the surface's width and the screen's in the same unit:
// a drag steers the same however many pixels the screen draws, also when that changes mid-drag.
// A press starts from where it went down (the event's point), so that a finger which lands and
// moves on within one frame steers by that move at once.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"

namespace lootline {

class HandController;

class InputController : public Component {
    LOOTLINE_TYPE(InputController)

    // ---- authored ----
    Ref<UiRect> thisRect;    // its width sets the turning scale
    Ref<UiImage> thisImage;  // its pointer-event acceptance switches the surface on and off

    // ---- run time ----
    bool firstTouch = true;   // no press has happened since the component was created

    // What a free turn is built from, for one that steers as a finger would (the bot): the drag
    // from `pressX` turns from `baseAngle` by 180 degrees per `halfTurnDrag`.
    struct FreeTurnView {
        float pressX = 0;        // points: pointer x at the press
        float baseAngle = 0;     // degrees: the heading the drag builds on
        float halfTurnDrag = 0;  // points: the drag that turns 180 degrees (0: a surface of no width)
        float angle = 0;         // degrees: the heading the drag has set
    };
    FreeTurnView FreeTurn() const { return {startXTouchPosiion, deltaAngle, fullRotateDistance, angle}; }
    // A press is under way and steers (a quarter turn ends it at its turn).
    bool Pressed() const { return go; }

    void OnStart() override;
    void OnUpdate() override;
    void OnPress(const PointerEvent& e) override;
    void OnRelease(const PointerEvent& e) override;

    // The end of the camera's opening move: the surface starts taking touches.
    void EnableInutController();

private:
    bool go = false;                  // a press is under way and steering is active
    float startXTouchPosiion = 0;     // points: pointer x at the press
    float currentXTouchPosition = 0;  // points: pointer x this frame
    float deltaAngle = 0;             // degrees: base steering angle (free turns)
    float angle = 0;                  // degrees: current steering angle (free turns)
    float lastMouseXPosition = 0;     // points: pointer x in the previous steering frame (shifts)
    float fullRotateDistance = 0;     // points: width of thisRect at the start; a drag this long turns 180 degrees

    HandController* Hand() const;  // the round's hand, or none
    void StartRound();  // GameStart
    void Stop();        // GameOver and EndRound
    void SetAccepting(bool value);
    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
