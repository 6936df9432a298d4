#include "game/screens/Settings.h"

#include "engine/audio/AudioSystem.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Scene.h"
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
    t.Field("standartButton", &SettingsScreen::standartButton);
    t.Field("runnerButton", &SettingsScreen::runnerButton);
    t.Field("lerpRunnerButton", &SettingsScreen::lerpRunnerButton);
    t.Field("rotaterButton", &SettingsScreen::rotaterButton);
    t.Field("onColor", &SettingsScreen::onColor);
    t.Field("offColor", &SettingsScreen::offColor);
    t.Field("chosenColor", &SettingsScreen::chosenColor);
    t.Field("otherColor", &SettingsScreen::otherColor);
    t.Field("chosenTextColor", &SettingsScreen::chosenTextColor);
    t.Field("otherTextColor", &SettingsScreen::otherTextColor);
    t.Field("segmentedStyle", &SettingsScreen::segmentedStyle);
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
    ApplyAudio();
    const std::optional<InputType> stored = PlayerSettings::Style(scene);
    if (stored) ApplyStyle(*stored);
    scene.GetTrace().Write("settings", Json{{"sound", PlayerSettings::IsOn(scene, Switch::Sound)},
                                            {"music", PlayerSettings::IsOn(scene, Switch::Music)},
                                            {"vibration", PlayerSettings::IsOn(scene, Switch::Vibration)},
                                            {"style", StyleOf(ShownStyle()).name}});
    screen->SetActive(false);
    confirm->SetActive(false);
}

void SettingsScreen::ApplyAudio() {
    AudioSystem& audio = GetScene().Service<AudioSystem>();
    audio.SetSoundOn(PlayerSettings::IsOn(GetScene(), Switch::Sound));
    audio.SetMusicOn(PlayerSettings::IsOn(GetScene(), Switch::Music));
}

void SettingsScreen::ApplyStyle(InputType style) {
    Scene& scene = GetScene();
    Round& round = Round::Of(*this);
    RoundHost* host = round.Host();
    HandController* hand = host ? host->Hand() : nullptr;
    if (!hand || hand->inputType == style) return;
    hand->inputType = style;
    if (InputController* surface = scene.FindFirst<InputController>()) surface->currentHandInputType = style;
    if (PathManager* path = round.Instance<PathManager>()) {
        const bool line = style != segmentedStyle;
        if (path->isLineRenderer != line) {
            // The old look goes; the round start that follows lays the new one from the hand.
            if (path->isLineRenderer) {
                if (LineRenderer* l = path->lineRenderer.Get()) l->SetPositionCount(0);
            } else {
                for (Ref<ShoulderController>& s : path->path)
                    if (ShoulderController* segment = s.Get()) scene.Destroy(&segment->Owner());
                path->path.clear();
            }
            path->isLineRenderer = line;
            if (!line && !path->shoulderPrefab) path->shoulderPrefab = segmentPrefab;
        }
    }
    if (SteeringHint* hint = scene.FindFirst<SteeringHint>()) hint->Refresh();
    scene.GetTrace().Write("steeringStyle", Json{{"style", StyleOf(style).name}});
}

InputType SettingsScreen::ShownStyle() {
    if (const std::optional<InputType> stored = PlayerSettings::Style(GetScene())) return *stored;
    RoundHost* host = Round::Of(*this).Host();
    const HandController* hand = host ? host->Hand() : nullptr;
    return hand ? hand->inputType : InputType::Runner;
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
    for (size_t i = 0; i < SteeringStyleCount(); ++i) {
        const SteeringStyle& style = SteeringStyles()[i];
        Ref<UiImage>* button = ButtonOf(style.type);
        UiImage* b = button ? button->Get() : nullptr;
        if (!b) continue;
        b->SetColor(style.type == chosen ? chosenColor : otherColor);
        const std::vector<UiText*> texts = b->Owner().GetComponentsInChildren<UiText>(true);
        if (texts.size() > 0) texts[0]->SetText(style.label);
        if (texts.size() > 1) texts[1]->SetText(style.description);
        // Dark lines on the chosen (gold) button, light ones on the others.
        for (UiText* t : texts) t->color = style.type == chosen ? chosenTextColor : otherTextColor;
    }
}

Ref<UiImage>* SettingsScreen::ButtonOf(InputType style) {
    switch (style) {
        case InputType::Standart: return &standartButton;
        case InputType::Runner: return &runnerButton;
        case InputType::LerpRunner: return &lerpRunnerButton;
        case InputType::Rotater: return &rotaterButton;
    }
    return nullptr;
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

void SettingsScreen::Toggle(Switch s) {
    PlayerSettings::Set(GetScene(), s, !PlayerSettings::IsOn(GetScene(), s));
    ApplyAudio();
    Refresh();
}

void SettingsScreen::ToggleSound() { Toggle(Switch::Sound); }
void SettingsScreen::ToggleMusic() { Toggle(Switch::Music); }
void SettingsScreen::ToggleVibration() { Toggle(Switch::Vibration); }

void SettingsScreen::ChooseStyle(const std::string& name) {
    for (size_t i = 0; i < SteeringStyleCount(); ++i) {
        const SteeringStyle& s = SteeringStyles()[i];
        if (name != s.name) continue;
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
    scene.GetTrace().Write("roundReplaced");
    Round::Of(*this).startRoundClicked = false;
    manager->NextRound();
}

}  // namespace lootline
