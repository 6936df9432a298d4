// Input state of one frame: the pointer (a finger on a phone, the left mouse button on the
// desktop), the Escape key and the screen size. Positions are pixels from the bottom-left corner.
//
// A backend feeds raw events (PointerDown/Move/Up, KeyDown) as they arrive; the frame loop calls
// BeginFrame() once per frame before any step, which turns the events queued since the last frame
// into this frame's state. A down or move at a position that is not finite is dropped, whichever
// backend fed it.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace lootline {

inline constexpr int kKeyEscape = 27;

// One raw event, as a backend queues it until the next poll.
struct InputEvent {
    enum Kind { Down, Move, Up, Key } kind;
    Vec2 position{0};  // Down, Move (Up ends where the pointer is)
    int key = 0;       // Key
};

class InputState {
public:
    // This frame.
    Vec2 PointerPosition() const { return pointer_; }
    bool PointerHeld() const { return held_; }
    bool PointerPressed() const { return pressed_; }    // went down this frame
    bool PointerReleased() const { return released_; }  // went up this frame
    bool EscapeDown() const { return escapeDown_; }     // Escape went down this frame
    bool KeyDown(int key) const;
    int ScreenWidth() const { return width_; }
    int ScreenHeight() const { return height_; }

    // Backend side.
    void PointerDown(Vec2 position);
    void PointerMove(Vec2 position);
    void PointerUp();
    void PressKey(int key);
    // The events a backend queued, in order, each as the call above for its kind.
    void Feed(const std::vector<InputEvent>& events);
    void SetScreenSize(int width, int height);
    void BeginFrame();

private:
    std::vector<InputEvent> pending_;
    std::vector<int> keysDown_;
    Vec2 pointer_{0};
    bool held_ = false, pressed_ = false, released_ = false, escapeDown_ = false;
    int width_ = 540, height_ = 960;
};

}  // namespace lootline
