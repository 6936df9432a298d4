// A player made of code: each frame, before the step, it reads the round (where the hand is,
// which way it faces, what the touch surface has taken in) and puts pointer events into the
// scene's input, exactly as a finger would; it never moves the hand itself. On the first frame the
// hand shows it reads the level (the hand's limits, the obstacle pieces, the officers and their
// sight, the jewels, the safe) and plans a route (game/bot/Planner.h), then steers along it by the
// gesture of the hand's steering style (game/arm/SteeringStyle.h):
//   Shift        a finger held down and dragged by what the hand still lacks of the route's x;
//   FreeTurn     a finger held down, its drag setting the heading towards a point ahead;
//   QuarterTurn  a swipe to turn sideways where the route steps aside, one back where it ends.
// Aimed to play without steering (BotAim::Still) it presses once and holds the finger still.
//
// Trace: "botPlan" once (found, reason, waypoints as [x, z] corners, jewels, canGetStuck and
// stuckReason when so); "botGesture" for each press, release and turn; "botStuck" when the hand
// has made no progress for a while; "botEnd" with the outcome.
#pragma once

#include <string>

#include "engine/core/Json.h"
#include "engine/core/Math.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"
#include "game/bot/Planner.h"

namespace lootline {

class HandController;
class InputController;

enum class BotOutcome { Playing, Won, Caught, NoRoute, Stuck };
const char* BotOutcomeName(BotOutcome o);

class Bot {
public:
    Bot(Scene& scene, BotAim aim);
    ~Bot();
    Bot(const Bot&) = delete;
    Bot& operator=(const Bot&) = delete;

    // Puts this frame's pointer events into the scene's input; call before the step. `dt` is the
    // round's frame time (--dt, a round file's frameTime; 1/120 s unless set).
    void Frame(float dt);

    BotOutcome Outcome() const { return outcome_; }
    // The round is decided (or cannot be) and the bot has watched long enough after.
    bool Finished() const;
    const Plan& GetPlan() const { return plan_; }
    // The level as the bot read it (for tests).
    const LevelPicture& Picture() const { return picture_; }

private:
    void Won();
    void Caught();
    void Press(float x, const char* why);
    void Move(float x);
    void Release(const char* why);
    void Gesture(const char* kind, const Json& extra = Json::object());
    void ReadLevel(HandController& hand);
    void SteerShift(HandController& hand, float dt);
    void SteerFreeTurn(HandController& hand, const InputController& surface);
    void SteerQuarterTurn(HandController& hand, float dt);
    void End(BotOutcome o, const std::string& reason = {});

    Scene& scene_;
    BotAim aim_;
    BotOutcome outcome_ = BotOutcome::Playing;
    LevelPicture picture_;
    Plan plan_;
    bool planned_ = false;
    bool down_ = false;
    float fingerX_ = 0, fingerY_ = 300;  // points
    int pressFrames_ = 0;   // frames since the current press
    int releasedFor_ = 0;   // frames since the last release
    float endedFor_ = 0;    // seconds since the outcome
    float bestZ_ = -1e9f, stillFor_ = 0;
    float waitedForStart_ = 0;  // seconds the plan has waited for the hand to get under way
    bool subscribed_ = false;
    // Found once: a search of the whole scene every frame costs more than the rest of the bot.
    Ref<HandController> hand_;
    Ref<InputController> surface_;
    Subscriptions subscriptions_;
};

}  // namespace lootline
