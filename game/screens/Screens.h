// The screens' own components: what a UI template needs beyond MainUI's hooks to read the round.
// Each one only listens to what the round already reports (the hand's style, the loot record, the
// arrow's value, the round events) and changes no rule of the round.
//
//   SteeringHint   the start screen's one-line hint, picked by the scene's steering style
//   LootCounter    the count of jewels taken this round, beside the jewels' collection point
//   FinishSummary  the finish screen's loot value and jewels taken, when the screen is shown
//   FinishSkip     a tap during the won round's finish runs the finish to its end at once
//   RoundControls  RestartRound / NextRound / StartRound of the round's manager, for the bindings
//                  of a UI template that cannot name the manager of the scene it is placed in
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"

namespace lootline {

class Manager;

class SteeringHint : public Component {
    LOOTLINE_TYPE(SteeringHint)

    Ref<UiText> text;  // the hint's line (the style's own, from its row); written on the first frame

    void OnStart() override;
    // Writes the line of the hand's style now (its style changed).
    void Refresh();
    // The line for the hand's style; the default style's without a hand.
    const char* HintForScene() const;
};

class LootCounter : public Component {
    LOOTLINE_TYPE(LootCounter)

    Ref<UiText> text;  // shows the number of jewels recorded this round

    void OnStart() override;
    void OnUpdate() override;

private:
    int shown_ = -1;
};

class FinishSummary : public Component {
    LOOTLINE_TYPE(FinishSummary)

    Ref<UiText> valueText;   // the arrow's value, after `valuePrefix`
    Ref<UiText> jewelsText;  // the jewels taken this round, after `jewelsPrefix`
    std::string valuePrefix;
    std::string jewelsPrefix;

    // Put on the finish screen itself: it reads the round each time the screen is shown.
    void OnEnable() override;
};

class FinishSkip : public Component {
    LOOTLINE_TYPE(FinishSkip)

    // The full-screen image this component sits on takes the pointer only from a win until the
    // finish screen (EndSkip) or the next round start; a press meanwhile hurries the scene
    // (Scene::SetHurry), so every timed move of the finish ends at once, in order. `hint` (a
    // small "Tap to skip") shows once the finish has run `hintDelay` seconds unhurried, and goes
    // with the press or the end of the finish.
    Ref<SceneObject> hint;
    float hintDelay = 1;

    void OnStart() override;
    void OnUpdate() override;
    void OnPress(const PointerEvent& e) override;
    void OnDestroy() override;
    void EndSkip();  // bound in the finish screen's event

private:
    void Arm();
    void Disarm();
    void Catch(bool on);
    void ShowHint(bool on);
    bool armed_ = false;
    float armedFor_ = 0;
    bool hurried_ = false;
    Subscriptions subscriptions;
};

class RoundControls : public Component {
    LOOTLINE_TYPE(RoundControls)

    void RestartRound();
    void NextRound();
    void StartRound();

private:
    Manager* FindManager() const;
};

}  // namespace lootline
