// Real time into whole frames of one fixed length. A window or a web page shows frames when the
// display is ready, but the game steps in frames of the run's frame time only (1/120 s), as
// headless runs and replays do: the same input on the same frames then plays the same round,
// whatever the display's rate, so a round played in a window or on a phone replays exactly.
#pragma once

#include <algorithm>

namespace lootline {

class FixedSteps {
public:
    // At most this many frames for one call (0.1 s at 1/120 s, the longest frame the window and
    // the page ever handed out): after a stall (a hidden tab, a slow device) the game slows down
    // instead of leaping ahead.
    static constexpr int kMaxPerCall = 12;

    explicit FixedSteps(double frameTime) : frameTime_(frameTime) {}

    // The frames due after `elapsed` real seconds since the last call; the rest of the time is
    // owed to the next call. The first call of a run should pass one frame time.
    int Due(double elapsed) {
        owed_ += elapsed > 0 ? std::min(elapsed, kMaxPerCall * frameTime_) : 0;
        int n = static_cast<int>(owed_ / frameTime_);
        if (n >= kMaxPerCall) {
            owed_ = 0;
            return kMaxPerCall;
        }
        owed_ = std::max(0.0, owed_ - n * frameTime_);
        return n;
    }

private:
    double frameTime_;
    double owed_ = 0;
};

}  // namespace lootline
