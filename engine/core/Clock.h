// The one clock of a scene. The frame loop advances it once per frame; tests and the headless
// runner give it a fixed frame time.
#pragma once

#include <cstdint>

namespace lootline {

struct FrameClock {
    // The longest frame the game is told of: a frame after the device slept, or a long stall,
    // counts as this long, so nothing jumps through a wall or past a timed move's end in one step.
    static constexpr float kMaxDeltaTime = 1.0f / 3.0f;
    // What a frame of `seconds` is handed out as: [0, kMaxDeltaTime]; not-a-number counts as 0.
    static float ClampDelta(float seconds) {
        if (!(seconds > 0)) return 0;
        return seconds < kMaxDeltaTime ? seconds : kMaxDeltaTime;
    }

    float deltaTime = 1.0f / 120.0f;  // seconds this frame took (usually 1/120 s)
    double time = 0;                  // seconds since the scene started, at this frame
    int64_t frame = 0;                // frames begun since the scene started (the first is 1)
};

}  // namespace lootline
