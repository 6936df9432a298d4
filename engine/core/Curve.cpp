#include "engine/core/Curve.h"

#include <algorithm>

namespace lootline {

Curve::Curve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

Curve Curve::Linear(float v0, float v1) {
    const float slope = v1 - v0;
    return Curve({{0, v0, slope, slope}, {1, v1, slope, slope}});
}

Curve Curve::EaseInOut(float v0, float v1) { return Curve({{0, v0, 0, 0}, {1, v1, 0, 0}}); }

Curve Curve::Constant(float v) { return Curve({{0, v, 0, 0}}); }

float Curve::Evaluate(float t) const {
    if (keys_.empty()) return 0;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // First key with a time above t; the piece runs from the key before it.
    const auto it = std::upper_bound(keys_.begin(), keys_.end(), t,
                                     [](float x, const CurveKey& k) { return x < k.time; });
    return Piece(*(it - 1), *it, t);
}

bool operator==(const Curve& a, const Curve& b) {
    if (a.keys_.size() != b.keys_.size()) return false;
    for (size_t i = 0; i < a.keys_.size(); ++i) {
        const CurveKey &x = a.keys_[i], &y = b.keys_[i];
        if (x.time != y.time || x.value != y.value || x.inTangent != y.inTangent ||
            x.outTangent != y.outTangent)
            return false;
    }
    return true;
}

}  // namespace lootline
