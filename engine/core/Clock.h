// The one clock of a scene. The frame loop advances it once per frame; tests and the headless
// runner give it a fixed frame time.
#pragma once

#include <cstdint>

namespace lootline {

struct FrameClock {
    float deltaTime = 1.0f / 120.0f;  // seconds this frame took (usually 1/120 s)
    double time = 0;                  // seconds since the scene started, at this frame
    int64_t frame = 0;                // frames begun since the scene started (the first is 1)
};

}  // namespace lootline
