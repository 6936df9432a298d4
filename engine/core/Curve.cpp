#include "engine/core/Curve.h"

#include <algorithm>

namespace lootline {

Curve::Curve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
    for (size_t i = 0; i + 1 < keys_.size(); ++i) {
        const CurveKey& k0 = keys_[i];
        const CurveKey& k1 = keys_[i + 1];
        const float dt = k1.time - k0.time;
        Cubic c;
        c.start = k0.time;
        if (dt <= 0) {
            c.c0 = k1.value;  // as Piece: a piece of no length holds its end value
        } else {
            const float m0 = dt * k0.outTangent, m1 = dt * k1.inTangent;
            c.perTime = 1 / dt;
            c.c0 = k0.value;
            c.c1 = m0;
            c.c2 = -3 * k0.value - 2 * m0 + 3 * k1.value - m1;
            c.c3 = 2 * k0.value + m0 - 2 * k1.value + m1;
        }
        cubics_.push_back(c);
    }
}

Curve Curve::Linear(float v0, float v1) {
    const float slope = v1 - v0;
    return Curve({{0, v0, slope, slope}, {1, v1, slope, slope}});
}

Curve Curve::EaseInOut(float v0, float v1) { return Curve({{0, v0, 0, 0}, {1, v1, 0, 0}}); }

Curve Curve::Constant(float v) { return Curve({{0, v, 0, 0}}); }

float Curve::Evaluate(float t) const {
    if (keys_.empty()) return 0;
    if (!(t > keys_.front().time)) return keys_.front().value;  // NaN included: no key is after it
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
