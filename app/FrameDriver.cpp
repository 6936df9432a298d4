/*
 * Carries a run forward one frame at a time. Run() lets the script, then the series or else the
 * single bot, and last the spread pointer moves queue events in the scene's input; the recorder
 * looks at that queue before the step, so it sees the events of every source. SpreadPointer()
 * rearranges events that are still pending, so it belongs before the first Run() of a shown frame,
 * and each Run() then uses up one stored position.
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
    if (spreadNext_ < spread_.size()) scene_.Input().PointerMove(spread_[spreadNext_++]);
    if (recorder_) recorder_->Take(frame, scene_.Input().Pending(), scene_.Input().PixelsPerPoint());
    scene_.StepFrame(dt);
    for (const std::string& p : problems_) scene_.GetLog().Warn(p);
    problems_.clear();
    if (scene_.Input().EscapeDown()) app_.Quit();
    if (draw) draw();
    scene_.EndFrame();
}

void FrameDriver::SpreadPointer(int steps) {
    spread_.clear();
    spreadNext_ = 0;
    InputState& input = scene_.Input();
    if (steps < 2) return;
    std::vector<InputEvent> events = input.TakePending();
    // The moves after the last press or release; they are spread only while the pointer is held.
    size_t last = events.size();
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].kind == InputEvent::Down || events[i].kind == InputEvent::Up) last = i;
    // With no press or release in the batch, the pointer's state and position before it decide
    // whether and from where to spread.
    const bool fromStart = last == events.size();
    const bool held = fromStart ? input.PointerHeld() : events[last].kind == InputEvent::Down;
    Vec2 from = fromStart ? input.PointerPosition() : events[last].position;
    const Vec2 start = from;
    std::vector<InputEvent> kept;
    bool moved = false;
    // Only the trailing moves of a held pointer are taken out; everything else goes back in its
    // old order.
    for (size_t i = 0; i < events.size(); ++i) {
        const bool trailingMove = (fromStart || i > last) && events[i].kind == InputEvent::Move;
        if (held && trailingMove) {
            from = events[i].position;
            moved = true;
        } else {
            kept.push_back(events[i]);
        }
    }
    input.Feed(kept);
    if (!moved) return;
    // A press at y 0 dragged to y 8 over 4 steps gives 2, 4, 6 and 8: the last position is where
    // the pointer went.
    for (int k = 1; k <= steps; ++k) spread_.push_back(start + (from - start) * (static_cast<float>(k) / static_cast<float>(steps)));
}

}  // namespace lootline
