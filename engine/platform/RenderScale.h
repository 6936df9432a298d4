// How many drawing-buffer pixels a page draws per CSS pixel: the device pixel ratio held to at
// most `maxRatio`, lowered while frames run long and raised again, slowly, while they run well
// under the budget.
//
//   RenderScale scale;
//   scale.SetDeviceRatio(devicePixelRatio);   // every frame (a window may move to another screen)
//   scale.AddFrame(seconds);                  // every frame: the time since the last one
//   ratio = scale.Ratio();                    // the buffer is css size * ratio
//
// What counts is the median of the last `window` frame times, so one slow frame (a garbage
// collection, a new level) moves nothing. Drawing cost grows with the pixels, the square of the
// ratio, so a step down takes the ratio by the square root of budget / median (a little more,
// within `minStep` and `maxStep`), which lands near the budget in one or two steps. A step up is
// small and comes only after `raiseAfter` seconds of fast frames in a row; a raise that a step
// down follows within `probation` seconds went too far: the ratio goes back to where it was, and
// the wait before the next raise doubles (up to `maxRaiseWait`), so the ratio does not
// swing between two values. Between the two thresholds it holds. After every change the window
// starts afresh, so each decision is made on frames drawn at the new ratio.
#pragma once

#include <cstddef>
#include <vector>

namespace lootline {

class RenderScale {
public:
    struct Settings {
        double maxRatio = 2;          // pixels per CSS pixel at most
        double minRatio = 0.5;        // and at least, unless the device's own ratio is lower
        // s: a median frame time above it steps the ratio down. The page must hold 45 frames a
        // second; the median sits just under the budget, so the budget aims a little above that.
        double budget = 1.0 / 48;
        // A median under budget * headroom counts as fast: 17.7 ms, so that a 60 Hz display's
        // frames (16.7 ms) are fast and the ratio can rise there.
        double headroom = 0.85;
        int window = 10;              // frames in the median, > 0
        double minStep = 0.92;        // a step down multiplies the ratio by at most this
        double maxStep = 0.6;         // and by at least this
        double raiseStep = 1.12;      // a step up multiplies the ratio by this
        double raiseAfter = 2;        // s of fast frames in a row before a step up
        double probation = 3;         // s after a raise in which a step down undoes it
        double maxRaiseWait = 32;     // s: the longest wait before a raise
        double longestFrame = 0.5;    // s: longer frames (a hidden tab, a stall) are not counted
    };
    RenderScale() : RenderScale(Settings{}) {}
    explicit RenderScale(Settings s);

    // The device's pixel ratio (> 0 and finite; other values are ignored). The ratio keeps its
    // place between the bounds, scaled to the new held ratio.
    void SetDeviceRatio(double deviceRatio);
    // One frame's time in seconds: the time between two drawn frames.
    void AddFrame(double seconds);
    // The budget in seconds a frame (> 0), for a page that holds a lower frame rate.
    void SetBudget(double seconds);

    // Pixels per CSS pixel now: between min(device, minRatio) and min(device, maxRatio).
    double Ratio() const { return ratio_; }
    // The most the page draws at on this device: min(device, maxRatio).
    double HeldRatio() const { return held_; }
    int Lowerings() const { return lowerings_; }
    int Raisings() const { return raisings_; }

private:
    double Lowest() const;
    void Change(double ratio);

    Settings s_;
    double held_ = 1;             // min(device, maxRatio)
    double ratio_ = 1;
    std::vector<double> frames_;  // the last `window` frame times, oldest overwritten first
    std::size_t next_ = 0;
    double fastFor_ = 0;          // s of fast medians in a row
    double sinceRaise_ = -1;      // s since the last raise; < 0: no raise on probation
    double beforeRaise_ = 0;      // the ratio before the last raise
    double raiseWait_ = 0;        // s of fast frames the next raise waits for
    int lowerings_ = 0, raisings_ = 0;
};

}  // namespace lootline
