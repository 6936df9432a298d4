// Input state of one frame: the pointer (a finger on a phone, the left mouse button on the
// desktop), the Escape key and the screen size. Positions are pixels from the bottom-left corner.
//
// Pixels and points: the screen is the drawing buffer, in pixels. A point is the platform's own
// screen unit, which does not change while the game plays (a CSS pixel on the web, a screen unit
// of the desktop window, a pixel headless): `PixelsPerPoint` says how many pixels one is. The web
// page draws fewer pixels while frames run long, so anything that measures a finger's way
// (steering) measures it in points; what is compared with the picture (UI hit tests) stays in
// pixels. A change of the ratio moves the held pointer and the queued events with the pixel grid,
// so the finger stays where it is on the screen.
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
    // Where this frame's press went down (the pointer may have moved on within the frame); the
    // pointer's position when there was no press.
    Vec2 PressPosition() const { return pressed_ ? press_ : pointer_; }
    bool EscapeDown() const { return escapeDown_; }     // Escape went down this frame
    bool KeyDown(int key) const;
    int ScreenWidth() const { return width_; }
    int ScreenHeight() const { return height_; }
    // Pixels per point (> 0; 1 unless the backend says otherwise).
    float PixelsPerPoint() const { return pixelsPerPoint_; }
    // The pointer and the screen in points.
    Vec2 PointerPoint() const { return pointer_ / pixelsPerPoint_; }
    Vec2 ScreenPoints() const;

    // Backend side.
    void PointerDown(Vec2 position);
    void PointerMove(Vec2 position);
    void PointerUp();
    void PressKey(int key);
    // The events a backend queued, in order, each as the call above for its kind.
    void Feed(const std::vector<InputEvent>& events);
    void SetScreenSize(int width, int height);
    // A ratio that is not a positive finite number is ignored. The pointer and the events queued
    // so far are rescaled to the new pixels.
    void SetPixelsPerPoint(float ratio);
    void BeginFrame();
    // The events queued for the next frame, in order (what a recording of the round keeps).
    const std::vector<InputEvent>& Pending() const { return pending_; }
    // Takes them off the queue (a frame loop that hands them out again with Feed).
    std::vector<InputEvent> TakePending() {
        std::vector<InputEvent> taken;
        taken.swap(pending_);
        return taken;
    }

private:
    std::vector<InputEvent> pending_;
    std::vector<int> keysDown_;
    Vec2 pointer_{0};
    Vec2 press_{0};
    bool held_ = false, pressed_ = false, released_ = false, escapeDown_ = false;
    int width_ = 540, height_ = 960;
    float pixelsPerPoint_ = 1;
};

}  // namespace lootline
