// The settings screen and what it sets (game/settings keeps the values in the store).
//
// SettingsScreen sits on the UI root and runs before every other first-frame step (its execution
// order), so that the stored settings are in place when the scene's components first read them:
// the sound and music switches go to the audio service, and a stored steering style replaces the
// scene's own: the hand takes it (the touch surface and the hint read it there) and the path the
// arm's look of the style's row (a chain of `segmentPrefab` or one line).
//
// The screen (`screen`, reached from the start screen's button) has a switch each for sound,
// music and vibration, a button per steering style with its line of description, and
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
#include <vector>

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
    // The first steering style's button, at the top of its parent's rectangle. The screen copies
    // it for every further style of the table (game/arm/SteeringStyle.cpp), one under the other
    // `styleButtonGap` apart, no taller than the model and all inside the parent's height (more
    // styles make lower buttons), and names each "<identifier>Button"; a tap chooses its style.
    // Its texts (the first the style's label, the second its line of description) come from the
    // style's row.
    Ref<UiImage> styleButton;
    float styleButtonGap = 8;
    Color onColor{0.24f, 0.62f, 0.4f, 1};
    Color offColor{0.32f, 0.34f, 0.42f, 1};
    Color chosenColor{0.95f, 0.72f, 0.2f, 1};
    Color otherColor{0.32f, 0.34f, 0.42f, 1};
    Color chosenTextColor{0.13f, 0.12f, 0.16f, 1};
    Color otherTextColor{1, 1, 1, 1};
    TemplateRef<ShoulderController> segmentPrefab;  // for a path with no segment of its own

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

    // Puts `style` on the round's hand and the arm's look on its path, for the round start that
    // follows (or the first one). Nothing when the hand already has it.
    void ApplyStyle(InputType style);

private:
    void Toggle(Switch s);
    void ApplyAudio();
    void Refresh();
    void Replay();
    InputType ShownStyle();
    void MakeStyleButtons();

    std::vector<Ref<UiImage>> styleButtons_;  // in the order of the table
    bool styleChanged_ = false;
    bool resetAsked_ = false;
};

}  // namespace lootline
