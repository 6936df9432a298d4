/*
 * Turns a stream of frame times into the current ratio. AddFrame fills a ring of recent times,
 * takes their median and chooses a step down, a step up or no move. Change applies either step and
 * empties the ring, so the next decision again needs a full window. SetDeviceRatio moves the upper
 * bound and carries the ratio along, keeping the frames already collected.
 */
#include "engine/platform/RenderScale.h"

#include <algorithm>
#include <cmath>

namespace lootline {

RenderScale::RenderScale(Settings s) : s_(s) {
    // maxRatio is settled before minRatio, and maxStep before minStep, because each later clamp
    // uses the earlier value as a bound and std::clamp needs its bounds in order.
    s_.maxRatio = std::max(s_.maxRatio, 0.01);
    s_.minRatio = std::clamp(s_.minRatio, 0.01, s_.maxRatio);
    s_.window = std::max(s_.window, 1);
    s_.maxStep = std::clamp(s_.maxStep, 0.01, 0.99);
    s_.minStep = std::clamp(s_.minStep, s_.maxStep, 0.99);
    s_.raiseStep = std::max(s_.raiseStep, 1.01);
    // Written as a negation so that NaN also falls back to the default.
    if (!(s_.budget > 0)) s_.budget = Settings{}.budget;
    held_ = std::min(1.0, s_.maxRatio);
    ratio_ = held_;
    raiseWait_ = s_.raiseAfter;
}

double RenderScale::Lowest() const { return std::min(held_, s_.minRatio); }

void RenderScale::SetDeviceRatio(double deviceRatio) {
    if (!std::isfinite(deviceRatio) || deviceRatio <= 0) return;
    const double held = std::min(deviceRatio, s_.maxRatio);
    if (held == held_) return;
    // A ratio of 1 under a held ratio of 2 has place 0.5; if the held ratio becomes 1.5, the ratio
    // becomes 0.75.
    const double place = ratio_ / held_;
    held_ = held;
    ratio_ = std::clamp(place * held_, Lowest(), held_);
}

void RenderScale::SetBudget(double seconds) {
    if (std::isfinite(seconds) && seconds > 0) s_.budget = seconds;
}

void RenderScale::Change(double ratio) {
    ratio_ = ratio;
    frames_.clear();
    next_ = 0;
    fastFor_ = 0;
}

void RenderScale::AddFrame(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0 || seconds > s_.longestFrame) return;
    if (sinceRaise_ >= 0 && (sinceRaise_ += seconds) > s_.probation) sinceRaise_ = -1;
    const size_t window = static_cast<size_t>(s_.window);
    if (frames_.size() < window) {
        frames_.push_back(seconds);
    } else {
        frames_[next_] = seconds;
        next_ = (next_ + 1) % window;
    }
    if (frames_.size() < window) return;
    // The lower median: more than half of the window must be slow (or fast) to count.
    std::vector<double> sorted = frames_;
    const size_t middle = (sorted.size() - 1) / 2;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(middle), sorted.end());
    const double median = sorted[middle];
    if (median > s_.budget) {
        fastFor_ = 0;
        if (ratio_ <= Lowest()) return;
        // A median twice the budget gives sqrt(0.5) * 0.95, about 0.67, which is within the
        // default step limits.
        double to = ratio_ * std::clamp(std::sqrt(s_.budget / median) * 0.95, s_.maxStep, s_.minStep);
        if (sinceRaise_ >= 0) {
            // The last raise went too far: back to where it was, and wait longer next time.
            to = std::min(ratio_, beforeRaise_);
            raiseWait_ = std::min(raiseWait_ * 2, s_.maxRaiseWait);
            sinceRaise_ = -1;
        }
        Change(std::max(to, Lowest()));
        ++lowerings_;
    } else if (median < s_.budget * s_.headroom) {
        if (ratio_ >= held_) return;
        fastFor_ += seconds;
        if (fastFor_ < raiseWait_) return;
        beforeRaise_ = ratio_;
        Change(std::min(ratio_ * s_.raiseStep, held_));
        sinceRaise_ = 0;
        ++raisings_;
    } else {
        fastFor_ = 0;
    }
}

}  // namespace lootline
