/*
 * Runs one frame in a fixed order: input from the script, then from the series or else the bot,
 * then recording, the step, the log, the picture and the frame's end.
 */
#include "app/FrameDriver.h"

#include "engine/ui/UiSystem.h"

namespace lootline {

FrameDriver::FrameDriver(Scene& scene, Application& app, const InputScript* script)
    : scene_(scene), app_(app), script_(script) {}

void FrameDriver::Run(int64_t frame, float dt, const std::function<void()>& draw) {
    // Scripted events go in before the step, which hands them to the frame.
    if (script_) {
        auto findElement = [this](const std::string& name, Vec2& at) { return FindUiElementCenter(scene_, name, at); };
        ApplyScriptFrame(*script_, frame, cursor_, scene_.Input(), findElement, problems_);
    }
    if (series_) {
        series_->Frame(dt);
    } else if (bot_) {
        bot_->Frame(dt);
    }
    // Taken once the script and the bot have queued their events, so the recording holds both.
    if (recorder_) recorder_->Take(frame, scene_.Input().Pending(), scene_.Input().PixelsPerPoint());
    scene_.StepFrame(dt);
    for (const std::string& p : problems_) scene_.GetLog().Warn(p);
    problems_.clear();
    if (scene_.Input().EscapeDown()) app_.Quit();
    if (draw) draw();
    scene_.EndFrame();
}

}  // namespace lootline
