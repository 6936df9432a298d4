/*
 * Keeps the start and finish screens in step with the ways to play that PlayModes holds. OnStart
 * puts the parts in their starting state, Choose passes a picked way on and may swap an unplayed
 * round for one of that way, and ShowFinish records the loot and shows the level's code. No mode
 * state is kept here: the methods look PlayModes up afresh and do without it when the scene has
 * none. References to widgets may be empty too, and an empty one is skipped.
 */
#include "game/modes/ModeChoice.h"

#include "engine/platform/Application.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiRect.h"
#include "game/flow/Manager.h"
#include "game/input/InputController.h"
#include "game/loot/ArrowController.h"
#include "game/modes/PlayModes.h"
#include "game/round/Round.h"
#include "game/round/TraceEvents.h"

namespace lootline {

void ModeChoice::Describe(TypeBuilder<ModeChoice>& t) {
    t.Field("modeRow", &ModeChoice::modeRow);
    t.Field("campaignButton", &ModeChoice::campaignButton);
    t.Field("endlessButton", &ModeChoice::endlessButton);
    t.Field("dailyButton", &ModeChoice::dailyButton);
    t.Field("problemText", &ModeChoice::problemText);
    t.Field("problemPanel", &ModeChoice::problemPanel);
    t.Field("codeText", &ModeChoice::codeText);
    t.Field("bestText", &ModeChoice::bestText);
    t.Field("shareButton", &ModeChoice::shareButton);
    t.Field("chosenColor", &ModeChoice::chosenColor);
    t.Field("otherColor", &ModeChoice::otherColor);
    t.Field("chosenTextColor", &ModeChoice::chosenTextColor);
    t.Field("otherTextColor", &ModeChoice::otherTextColor);
    t.Method("Choose", &ModeChoice::Choose);
    t.Method("ShowFinish", &ModeChoice::ShowFinish);
    t.Method("Share", &ModeChoice::Share);
}

PlayModes* ModeChoice::Modes() const { return HasScene() ? GetScene().FindFirst<PlayModes>() : nullptr; }

void ModeChoice::Show(const Ref<UiText>& text, const std::string& value) {
    UiText* t = text.Get();
    if (!t) return;
    t->SetText(value);
    // The object is switched only when its state disagrees with the text: active with nothing to
    // say, or inactive with words to show. An empty value therefore hides it.
    if (t->Owner().ActiveSelf() == value.empty()) t->Owner().SetActive(!value.empty());
}

namespace {

// Text breaks only at '\n' (engine/ui/UiText.h): the words go on lines of at most `width`
// characters.
std::string Wrapped(const std::string& text, size_t width) {
    // `line` is the line being filled and `word` the word being read; flush moves the word over,
    // first closing the line if the word and its space would pass `width`. With width 10, "level
    // code expected" gives "level code" (5 + 1 + 4 = 10 still fits), then "expected". A word
    // longer than `width` is not cut but gets a line of its own.
    std::string out, line, word;
    auto flush = [&] {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        if (!word.empty()) line += (line.empty() ? "" : " ") + word;
        word.clear();
    };
    for (char c : text) {
        if (c == ' ') flush();
        else word += c;
    }
    // The last word has no space after it to flush it.
    flush();
    return out + line;
}

}  // namespace

// The refusal's own text names the code and what is wrong with it ("level code 'X': expected
// ...").
void ModeChoice::ShowProblem(const std::string& refusal) {
    const std::string text = refusal.empty() ? "" : "This level code can't be played.\n" + Wrapped(refusal, 44);
    Show(problemText, text);
    if (SceneObject* panel = problemPanel.Get(); panel && panel->ActiveSelf() == text.empty()) panel->SetActive(!text.empty());
}

void ModeChoice::OnStart() {
    PlayModes* modes = Modes();
    const bool available = modes && modes->Available();
    if (SceneObject* row = modeRow.Get()) row->SetActive(available);
    // PlayModes::Configure fills Refusal(), so it has to run before this.
    ShowProblem(modes ? modes->Refusal() : "");
    Show(codeText, "");
    Show(bestText, "");
    if (SceneObject* share = shareButton.Get()) share->SetActive(false);
    Refresh();
}

void ModeChoice::Refresh() {
    PlayModes* modes = Modes();
    if (!modes || !modes->Available()) return;
    const PlayMode chosen = modes->Mode();
    const struct {
        PlayMode mode;
        Ref<UiImage>& button;
    } rows[] = {{PlayMode::Campaign, campaignButton}, {PlayMode::Endless, endlessButton}, {PlayMode::Daily, dailyButton}};
    for (const auto& row : rows) {
        UiImage* b = row.button.Get();
        if (!b) continue;
        b->SetColor(row.mode == chosen ? chosenColor : otherColor);
        for (UiText* t : b->Owner().GetComponentsInChildren<UiText>(true))
            t->color = row.mode == chosen ? chosenTextColor : otherTextColor;
    }
}

void ModeChoice::Choose(const std::string& name) {
    PlayModes* modes = Modes();
    const std::optional<PlayMode> mode = ModeNamed(name);
    // Picking the way already chosen ends here: nothing is stored and no round is replaced, not
    // even one that plays a level code.
    if (!modes || !modes->Available() || !mode || *mode == modes->Mode()) return;
    // Must precede Refresh, which reads the choice back through Mode() to colour the buttons.
    modes->Choose(*mode);
    Refresh();
    Scene& scene = GetScene();
    Manager* manager = scene.FindFirst<Manager>();
    const InputController* surface = scene.FindFirst<InputController>();
    // Unplayed: the first round before its first touch, dropped for the chosen way's level.
    if (!manager || !surface || !surface->firstTouch) return;
    ShowProblem("");
    // A code still set would win over the chosen way in PlayModes::Next, and the new round would
    // get the code's level again.
    modes->DropCode();
    scene.GetTrace().Write(events::roundReplaced);
    Round::Of(*this).startRoundClicked = false;
    manager->NextRound();
}

void ModeChoice::ShowFinish() {
    PlayModes* modes = Modes();
    const std::string code = modes ? modes->CodeInPlay() : "";
    if (code.empty()) return;
    const ArrowController* arrow = GetScene().FindFirst<ArrowController>();
    // Recorded before DailyBest is read, so that a new best shows at once: with 340 stored and 410
    // on the arrow, the text says 410.
    modes->RecordLoot(arrow ? arrow->ShownValue() : 0);
    Show(codeText, "Level code " + code);
    // -1 leaves the best hidden, while a best of 0 is shown.
    const int best = modes->ModeInPlay() == "daily" ? modes->DailyBest() : -1;
    Show(bestText, best >= 0 ? "Today's best: " + std::to_string(best) : "");
    // Alone, the code takes the whole panel; above the day's best, its upper half.
    if (UiText* t = codeText.Get())
        if (UiRect* r = t->Rect()) r->anchorMin.y = best >= 0 ? 0.5f : 0.0f;
    if (SceneObject* share = shareButton.Get()) share->SetActive(GetScene().App().CanShare());
}

void ModeChoice::Share() {
    PlayModes* modes = Modes();
    if (modes && !modes->CodeInPlay().empty()) GetScene().App().Share(modes->CodeInPlay());
}

}  // namespace lootline
