// How many drawing-buffer pixels a page draws per CSS pixel: the device pixel ratio, held to at
// most `maxRatio`, times a scale that steps down while frames run long and back up while they
// run well under the budget. The frame time that counts is the median of the last `window`
// frames, so one slow frame (a garbage collection, a new level) moves nothing.
//
//   RenderScale scale;
//   scale.AddFrame(seconds);                           // every frame
//   ratio = scale.Ratio(devicePixelRatio);             // the buffer is css size * ratio
#pragma once

#include <cstddef>
#include <vector>

namespace lootline {

class RenderScale {
public:
    struct Settings {
        double maxRatio = 2;         // pixels per CSS pixel at most
        double budget = 1.0 / 30;    // seconds a frame may take before the scale steps down
        double headroom = 0.6;       // the scale steps up when the median is under budget * this
        double step = 0.25;          // of the ratio, per change
        int window = 20;             // frames in the median, and frames between two changes
    };
    RenderScale() : RenderScale(Settings{}) {}
    explicit RenderScale(Settings s);

    // One frame's time in seconds (the time between two drawn frames).
    void AddFrame(double seconds);
    // Pixels per CSS pixel for a device of this ratio: never above the device's or maxRatio,
    // never below 1 (or the device's, when that is under 1).
    double Ratio(double deviceRatio) const;
    // How far below the held device ratio the page draws now (0: not lowered).
    double Lowered() const { return lowered_; }

private:
    Settings s_;
    std::vector<double> frames_;  // the last `window` frame times, oldest overwritten first
    std::size_t next_ = 0;
    int sinceChange_ = 0;
    double lowered_ = 0;
};

}  // namespace lootline
