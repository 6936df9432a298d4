#include "engine/platform/RenderScale.h"

#include <algorithm>
#include <cmath>

namespace lootline {

RenderScale::RenderScale(Settings s) : s_(s) {
    s_.window = std::max(s_.window, 1);
    s_.step = std::max(s_.step, 0.01);
    s_.maxRatio = std::max(s_.maxRatio, 1.0);
}

void RenderScale::AddFrame(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return;
    const size_t window = static_cast<size_t>(s_.window);
    if (frames_.size() < window) {
        frames_.push_back(seconds);
    } else {
        frames_[next_] = seconds;
        next_ = (next_ + 1) % window;
    }
    if (++sinceChange_ < s_.window || frames_.size() < window) return;
    std::vector<double> sorted = frames_;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double most = s_.maxRatio - 1;  // how far down the scale can go: to a ratio of 1
    if (median > s_.budget && lowered_ < most) {
        lowered_ = std::min(lowered_ + s_.step, most);
        sinceChange_ = 0;
    } else if (median < s_.budget * s_.headroom && lowered_ > 0) {
        lowered_ = std::max(lowered_ - s_.step, 0.0);
        sinceChange_ = 0;
    }
}

double RenderScale::Ratio(double deviceRatio) const {
    const double held = std::min(deviceRatio, s_.maxRatio);
    if (held <= 1) return held;
    return std::max(held - lowered_, 1.0);
}

}  // namespace lootline
