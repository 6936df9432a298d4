// The screens' parts for the ways to play (game/modes/PlayModes.h), on the UI root:
//   - the start screen's "Campaign / Endless / Daily" row (`modeRow`, a button each): the chosen
//     way is gold. A choice before the first touch drops the round that was set up, unplayed, and
//     starts the chosen way's level at once (as a new style in the settings does); after it, the
//     choice waits for the next start of the game. The row is hidden where there is no generator.
//   - the start screen's `problemText`: why a level code given to the game cannot be played
//     (hidden when there is none);
//   - the finish screen's `codeText` ("Level code FQ7K2MXDA4P") and `bestText` ("Today's best:
//     340", the daily level only), and `shareButton`, which hands the code to the platform's
//     share (the page: a link, through navigator.share or the clipboard), shown only where the
//     platform can share. ShowFinish is bound in the finish screen's event, after it is shown.
// In the campaign nothing of this shows but the row, and nothing is traced.
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"

namespace lootline {

class PlayModes;

class ModeChoice : public Component {
    LOOTLINE_TYPE(ModeChoice)

public:
    Ref<SceneObject> modeRow;
    Ref<UiImage> campaignButton, endlessButton, dailyButton;
    Ref<UiText> problemText;
    Ref<SceneObject> problemPanel;  // shown with a problem, hidden without (problemText is on it)
    Ref<UiText> codeText;
    Ref<UiText> bestText;
    Ref<SceneObject> shareButton;
    Color chosenColor{0.95f, 0.72f, 0.2f, 1};
    Color otherColor{0.22f, 0.25f, 0.36f, 0.92f};
    Color chosenTextColor{0.13f, 0.12f, 0.16f, 1};
    Color otherTextColor{1, 1, 1, 1};

    void OnStart() override;
    void Choose(const std::string& mode);  // "campaign", "endless" or "daily"; another name does nothing
    void ShowFinish();
    void Share();

private:
    PlayModes* Modes() const;
    void Refresh();
    static void Show(const Ref<UiText>& text, const std::string& value);
    void ShowProblem(const std::string& refusal);
};

}  // namespace lootline
