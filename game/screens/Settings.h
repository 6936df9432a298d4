// The settings screen and what it sets (game/settings keeps the values in the store).
//
// SettingsScreen sits on the UI root and runs before every other first-frame step (its execution
// order), so that the stored settings are in place when the scene's components first read them:
// the sound and music switches go to the audio service, and a stored steering style replaces the
// scene's own (the hand's style, the touch surface's copy of it, and the arm's look: the styles
// in `segmentedStyle` draw the arm as a chain of `segmentPrefab`, the others as one line).
//
// The screen (`screen`, reached from the start screen's button) has a switch each for sound,
// music and vibration, the four steering styles with the chosen one's line of description, and
// "reset progress" behind a confirmation (`confirm`). The switches act at once. A new style or a
// reset acts when the screen closes: the round that was set up, whose hand has not set off (the
// screen is reached before the first touch), is dropped unplayed and a fresh one starts in the
// chosen style, at level 1 after a reset. When the hand has set off, they wait for the next start
// of the game.
//
// A style given to the program (--style, ?style=) is what the store answers until the player
// picks another one here (app/Setup.h), so the command line wins for its run.
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Template.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"
#include "game/arm/InputType.h"
#include "game/arm/ShoulderController.h"
#include "game/settings/PlayerSettings.h"

namespace lootline {

class SettingsScreen : public Component {
    LOOTLINE_TYPE(SettingsScreen)

public:
    static constexpr int kExecutionOrder = -100;

    Ref<SceneObject> screen;   // shown by Open, hidden by Close
    Ref<SceneObject> confirm;  // the reset's confirmation, over the screen
    Ref<UiImage> soundButton, musicButton, vibrationButton;
    Ref<UiText> soundText, musicText, vibrationText;
    // A button per steering style; its texts (the first its label, the second its line of
    // description) are written from the style's row in game/arm/SteeringStyle.cpp.
    Ref<UiImage> standartButton, runnerButton, lerpRunnerButton, rotaterButton;
    Color onColor{0.24f, 0.62f, 0.4f, 1};
    Color offColor{0.32f, 0.34f, 0.42f, 1};
    Color chosenColor{0.95f, 0.72f, 0.2f, 1};
    Color otherColor{0.32f, 0.34f, 0.42f, 1};
    Color chosenTextColor{0.13f, 0.12f, 0.16f, 1};
    Color otherTextColor{1, 1, 1, 1};
    InputType segmentedStyle = InputType::Rotater;
    TemplateRef<ShoulderController> segmentPrefab;

    void OnStart() override;

    void Open();
    void Close();
    void ToggleSound();
    void ToggleMusic();
    void ToggleVibration();
    void ChooseStyle(const std::string& name);  // a style's name; another name does nothing
    void AskReset();
    void ConfirmReset();
    void CancelReset();

    // Puts `style` in place on the scene's hand, touch surface and arm, for the round start that
    // follows (or the first one). Nothing when the hand already has it.
    void ApplyStyle(InputType style);

private:
    void Toggle(Switch s);
    void ApplyAudio();
    void Refresh();
    void Replay();
    InputType ShownStyle();
    Ref<UiImage>* ButtonOf(InputType style);

    bool styleChanged_ = false;
    bool resetAsked_ = false;
};

}  // namespace lootline
