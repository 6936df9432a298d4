#include "game/round/TraceEvents.h"
#include "game/screens/Settings.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiButton.h"
#include "game/arm/HandController.h"
#include "game/arm/PathManager.h"
#include "game/arm/SteeringStyle.h"
#include "game/flow/Manager.h"
#include "game/input/InputController.h"
#include "game/round/Round.h"
#include "game/screens/Screens.h"

namespace lootline {

void SettingsScreen::Describe(TypeBuilder<SettingsScreen>& t) {
    t.Field("screen", &SettingsScreen::screen).Required();
    t.Field("confirm", &SettingsScreen::confirm).Required();
    t.Field("soundButton", &SettingsScreen::soundButton).Required();
    t.Field("musicButton", &SettingsScreen::musicButton).Required();
    t.Field("vibrationButton", &SettingsScreen::vibrationButton).Required();
    t.Field("soundText", &SettingsScreen::soundText).Required();
    t.Field("musicText", &SettingsScreen::musicText).Required();
    t.Field("vibrationText", &SettingsScreen::vibrationText).Required();
    t.Field("styleButton", &SettingsScreen::styleButton);
    t.Field("styleButtonGap", &SettingsScreen::styleButtonGap).AtLeast(0).Unit("canvas px");
    t.Field("onColor", &SettingsScreen::onColor);
    t.Field("offColor", &SettingsScreen::offColor);
    t.Field("chosenColor", &SettingsScreen::chosenColor);
    t.Field("otherColor", &SettingsScreen::otherColor);
    t.Field("chosenTextColor", &SettingsScreen::chosenTextColor);
    t.Field("otherTextColor", &SettingsScreen::otherTextColor);
    t.Field("segmentPrefab", &SettingsScreen::segmentPrefab);
    t.Method("Open", &SettingsScreen::Open);
    t.Method("Close", &SettingsScreen::Close);
    t.Method("ToggleSound", &SettingsScreen::ToggleSound);
    t.Method("ToggleMusic", &SettingsScreen::ToggleMusic);
    t.Method("ToggleVibration", &SettingsScreen::ToggleVibration);
    t.Method("ChooseStyle", &SettingsScreen::ChooseStyle);
    t.Method("AskReset", &SettingsScreen::AskReset);
    t.Method("ConfirmReset", &SettingsScreen::ConfirmReset);
    t.Method("CancelReset", &SettingsScreen::CancelReset);
}

void SettingsScreen::OnStart() {
    Scene& scene = GetScene();
    MakeStyleButtons();
    ApplyAudio();
    const std::optional<InputType> stored = PlayerSettings::Style(scene);
    if (stored) ApplyStyle(*stored);
    scene.GetTrace().Write(events::settings, Json{{"sound", PlayerSettings::IsOn(scene, Switch::Sound)},
                                            {"music", PlayerSettings::IsOn(scene, Switch::Music)},
                                            {"vibration", PlayerSettings::IsOn(scene, Switch::Vibration)},
                                            {"style", StyleOf(ShownStyle()).name}});
    screen->SetActive(false);
    confirm->SetActive(false);
}

// Copies both switches each time, so it can be called after any change. Vibration has no part
// here; it is only stored.
void SettingsScreen::ApplyAudio() {
    AudioSystem& audio = GetScene().Service<AudioSystem>();
    audio.SetSoundOn(PlayerSettings::IsOn(GetScene(), Switch::Sound));
    audio.SetMusicOn(PlayerSettings::IsOn(GetScene(), Switch::Music));
}

void SettingsScreen::ApplyStyle(InputType style) {
    Scene& scene = GetScene();
    Round& round = Round::Of(*this);
    HandController* hand = round.HostHand();
    if (!hand || hand->GetCurrentInputType() == style) return;
    hand->SetStyle(style);
    if (PathManager* path = round.Instance<PathManager>()) path->SetLook(StyleOf(style).segmentedArm, segmentPrefab);
    if (SteeringHint* hint = scene.FindFirst<SteeringHint>()) hint->Refresh();
    scene.GetTrace().Write(events::steeringStyle, Json{{"style", StyleOf(style).name}});
}

InputType SettingsScreen::ShownStyle() {
    if (const std::optional<InputType> stored = PlayerSettings::Style(GetScene())) return *stored;
    const HandController* hand = Round::Of(*this).HostHand();
    return hand ? hand->GetCurrentInputType() : kDefaultStyle;
}

void SettingsScreen::Refresh() {
    Scene& scene = GetScene();
    const struct {
        Switch s;
        Ref<UiImage>& button;
        Ref<UiText>& text;
        const char* label;
    } switches[] = {{Switch::Sound, soundButton, soundText, "Sound"},
                    {Switch::Music, musicButton, musicText, "Music"},
                    {Switch::Vibration, vibrationButton, vibrationText, "Vibration"}};
    for (const auto& row : switches) {
        const bool on = PlayerSettings::IsOn(scene, row.s);
        row.button->SetColor(on ? onColor : offColor);
        row.text->SetText(std::string(row.label) + (on ? ": on" : ": off"));
    }
    const InputType chosen = ShownStyle();
    for (size_t i = 0; i < styleButtons_.size(); ++i) {
        const SteeringStyle& style = SteeringStyles()[i];
        UiImage* b = styleButtons_[i].Get();
        if (!b) continue;
        b->SetColor(style.type == chosen ? chosenColor : otherColor);
        const std::vector<UiText*> texts = b->Owner().GetComponentsInChildren<UiText>(true);
        if (texts.size() > 0) texts[0]->SetText(style.label);
        if (texts.size() > 1) texts[1]->SetText(style.description);
        // Dark lines on the chosen (gold) button, light ones on the others.
        for (UiText* t : texts) t->color = style.type == chosen ? chosenTextColor : otherTextColor;
    }
}

// The authored button is the first style's; copies of it, one under the other, are the others'.
// The copies go after the model under its parent (the screen's file keeps the buttons in a group
// of their own, so that what comes later, the reset's confirmation, stays over them), and share
// the parent's height.
void SettingsScreen::MakeStyleButtons() {
    UiImage* model = styleButton.Get();
    UiRect* modelRect = model ? model->Owner().GetComponent<UiRect>() : nullptr;
    if (!modelRect || !styleButtons_.empty()) return;
    Scene& scene = GetScene();
    Transform* group = model->Xform().Parent();
    const SceneObject* groupObject = group ? &group->Owner() : nullptr;
    const UiRect* area = groupObject ? groupObject->GetComponent<UiRect>() : nullptr;
    const float n = static_cast<float>(SteeringStyleCount());
    float height = modelRect->size.y;
    if (area && area->size.y > 0) height = std::min(height, (area->size.y - (n - 1) * styleButtonGap) / n);
    const Vec2 top = modelRect->position;
    for (size_t i = 0; i < SteeringStyleCount(); ++i) {
        const SteeringStyle& style = SteeringStyles()[i];
        SceneObject* button = i == 0 ? &model->Owner() : scene.Spawn(model->Owner(), group);
        if (!button) break;
        button->SetName(std::string(style.name) + "Button");
        if (UiRect* rect = button->GetComponent<UiRect>()) {
            rect->position = top - Vec2(0, static_cast<float>(i) * (height + styleButtonGap));
            rect->size.y = height;
        }
        if (UiButton* tap = button->GetComponent<UiButton>()) {
            tap->onClick.Clear();
            if (const Result<void> bound = tap->onClick.Bind(Owner(), "SettingsScreen", "ChooseStyle", style.name); !bound)
                GetLog().Warn("the style button " + button->Name() + ": " + bound.Error().Message());
        }
        styleButtons_.push_back(button->GetComponent<UiImage>());
    }
}

void SettingsScreen::Open() {
    styleChanged_ = false;
    resetAsked_ = false;
    confirm->SetActive(false);
    screen->SetActive(true);
    Refresh();
}

void SettingsScreen::Close() {
    confirm->SetActive(false);
    screen->SetActive(false);
    if (styleChanged_ || resetAsked_) Replay();
    styleChanged_ = resetAsked_ = false;
}

// The new value is the opposite of the stored one, so the store must be written before ApplyAudio
// and Refresh read it back.
void SettingsScreen::Toggle(Switch s) {
    PlayerSettings::Set(GetScene(), s, !PlayerSettings::IsOn(GetScene(), s));
    ApplyAudio();
    Refresh();
}

void SettingsScreen::ToggleSound() { Toggle(Switch::Sound); }
void SettingsScreen::ToggleMusic() { Toggle(Switch::Music); }
void SettingsScreen::ToggleVibration() { Toggle(Switch::Vibration); }

// The name comes from the button's binding and must equal a row's name in the style table exactly;
// an unknown one changes nothing.
void SettingsScreen::ChooseStyle(const std::string& name) {
    for (size_t i = 0; i < SteeringStyleCount(); ++i) {
        const SteeringStyle& s = SteeringStyles()[i];
        if (name != s.name) continue;
        // With nothing stored, picking the style already shown still counts: it is written down
        // and becomes the player's own choice. Once a style is stored, picking it again does
        // nothing.
        if (s.type != ShownStyle() || !PlayerSettings::Style(GetScene())) {
            PlayerSettings::SetStyle(GetScene(), s.type);
            styleChanged_ = true;
        }
        Refresh();
        return;
    }
}

void SettingsScreen::AskReset() {
    confirm->SetActive(true);
}

void SettingsScreen::CancelReset() {
    confirm->SetActive(false);
}

void SettingsScreen::ConfirmReset() {
    PlayerSettings::ResetProgress(GetScene());
    resetAsked_ = true;
    confirm->SetActive(false);
}

// The round that was set up is dropped unplayed (its hand never set off, so it has no end to
// report) and a fresh one is set up: the level object anew, every round-start handler run again.
void SettingsScreen::Replay() {
    Scene& scene = GetScene();
    Manager* manager = scene.FindFirst<Manager>();
    const InputController* surface = scene.FindFirst<InputController>();
    const std::optional<InputType> style = PlayerSettings::Style(scene);
    // Unplayed: the first round before its first touch (later rounds start at once).
    if (!manager || !surface || !surface->firstTouch) return;
    if (resetAsked_) manager->currentLevelIndex = 0;
    if (style) ApplyStyle(*style);
    scene.GetTrace().Write(events::roundReplaced);
    Round::Of(*this).startRoundClicked = false;
    manager->NextRound();
}

}  // namespace lootline
