/*
 * Queues raw pointer and key events as they arrive and folds them once per frame, in BeginFrame,
 * into the state that steps read. Held state lasts from frame to frame; presses, releases and keys
 * last for one.
 */
#include "engine/platform/Input.h"

#include <algorithm>
#include <cmath>

namespace lootline {

bool InputState::KeyDown(int key) const {
    return std::find(keysDown_.begin(), keysDown_.end(), key) != keysDown_.end();
}

// A position that is no finite number (a backend's overflow, a hostile page) would reach the arm
// as infinity and poison its path: such an event is dropped.
static bool Finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void InputState::PointerDown(Vec2 p) {
    if (Finite(p)) pending_.push_back({InputEvent::Down, p, 0});
}
void InputState::PointerMove(Vec2 p) {
    if (Finite(p)) pending_.push_back({InputEvent::Move, p, 0});
}
// The position is only a record: BeginFrame leaves the pointer where the events before the Up put
// it.
void InputState::PointerUp() { pending_.push_back({InputEvent::Up, pointer_, 0}); }
void InputState::PressKey(int key) { pending_.push_back({InputEvent::Key, Vec2(0), key}); }

void InputState::Feed(const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) {
        switch (e.kind) {
            // Going through the public calls gives replayed events the same finite check as live
            // ones.
            case InputEvent::Down: PointerDown(e.position); break;
            case InputEvent::Move: PointerMove(e.position); break;
            case InputEvent::Up: PointerUp(); break;
            case InputEvent::Key: PressKey(e.key); break;
        }
    }
}

void InputState::SetScreenSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

Vec2 InputState::ScreenPoints() const {
    return Vec2(static_cast<float>(width_), static_cast<float>(height_)) / pixelsPerPoint_;
}

void InputState::SetPixelsPerPoint(float ratio) {
    if (!std::isfinite(ratio) || ratio <= 0 || ratio == pixelsPerPoint_) return;
    // From ratio 2 to 3 the factor is 1.5: a pointer at pixel 100 moves to 150 and stays at point
    // 50.
    const float rescale = ratio / pixelsPerPoint_;
    pixelsPerPoint_ = ratio;
    pointer_ *= rescale;
    press_ *= rescale;
    for (InputEvent& e : pending_) e.position *= rescale;
}

void InputState::BeginFrame() {
    // held_ is left alone, since a finger may stay down over many frames.
    pressed_ = released_ = escapeDown_ = false;
    keysDown_.clear();
    for (const InputEvent& e : pending_) {
        switch (e.kind) {
            case InputEvent::Down:
                pointer_ = e.position;
                // Lifted and touched again within the frame: the later press is the one held.
                if (!held_) {
                    pressed_ = true;
                    press_ = e.position;
                }
                held_ = true;
                break;
            case InputEvent::Move: pointer_ = e.position; break;
            case InputEvent::Up:
                // An Up without a press reports no release. A tap within one frame sets both
                // pressed_ and released_ and ends not held.
                if (held_) released_ = true;
                held_ = false;
                break;
            case InputEvent::Key:
                keysDown_.push_back(e.key);
                if (e.key == kKeyEscape) escapeDown_ = true;
                break;
        }
    }
    pending_.clear();
}

}  // namespace lootline
