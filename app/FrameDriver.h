// One frame of a run, the same in a window and headless: the input script's events for the frame,
// the step, the picture (when the loop draws one), the end of the frame. Escape asks the program
// to quit in every scene (a scene's own Escape handling still sees the key in its step).
//
// Problems of the input script (a click on an element that is not there) are logged during the
// frame they belong to, so their trace lines carry that frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/BotSeries.h"
#include "app/InputScript.h"
#include "engine/platform/Application.h"
#include "engine/scene/Scene.h"
#include "game/bot/Bot.h"

namespace lootline {

class FrameDriver {
public:
    // `script` may be null; it must outlive the driver.
    FrameDriver(Scene& scene, Application& app, const InputScript* script);
    // A bot that plays (may be null) and a recorder of every frame's events (may be null); both
    // must outlive the driver.
    void SetBot(Bot* bot) { bot_ = bot; }
    // A series of bot rounds (may be null), played in place of a single bot.
    void SetSeries(BotSeries* series) { series_ = series; }
    void SetRecorder(InputRecorder* recorder) { recorder_ = recorder; }

    // Runs frame `frame` (from 1) of `dt` seconds; `draw` (may be empty) runs between the step
    // and the end of the frame.
    void Run(int64_t frame, float dt, const std::function<void()>& draw = {});

    // For a shown frame that runs `steps` frames: the held pointer's moves polled for it are
    // spread over them, from where the pointer was to where it went, one evenly spaced position a
    // frame (a press or a release stays in the first frame, as polled). So a drag leaves the same
    // way at any display rate instead of landing whole in the first frame. For live input only:
    // scripts, replays and the bot feed their own frames.
    void SpreadPointer(int steps);

private:
    Scene& scene_;
    Application& app_;
    const InputScript* script_;
    ScriptCursor cursor_;
    Bot* bot_ = nullptr;
    BotSeries* series_ = nullptr;
    InputRecorder* recorder_ = nullptr;
    std::vector<std::string> problems_;
    std::vector<Vec2> spread_;  // the pointer's position for each coming frame of the shown frame
    size_t spreadNext_ = 0;
};

}  // namespace lootline
