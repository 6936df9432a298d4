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

void Curve::EvaluateRun(const float* times, float* out, size_t n) const {
    const size_t keys = keys_.size();
    if (keys == 0) {
        std::fill(out, out + n, 0.0f);
        return;
    }
    const float front = keys_.front().time, back = keys_.back().time;
    size_t piece = 0;
    size_t k = 0;
    while (k < n) {
        const float t = times[k];
        if (!(t > front)) {  // NaN included, as in Evaluate
            out[k++] = keys_.front().value;
            continue;
        }
        if (t >= back) {
            out[k++] = keys_.back().value;
            continue;
        }
        // The piece EvaluateFrom finds (the last key at or before t), then every following
        // time on that piece and strictly inside the keys.
        size_t i = piece < keys - 1 && keys_[piece].time <= t ? piece : 0;
        while (keys_[i + 1].time <= t) ++i;
        piece = i;
        const float lo = keys_[i].time, hi = keys_[i + 1].time;
        auto onPiece = [&](float x) { return x > front && x >= lo && x < hi; };
        size_t end = k + 1;
        // Eight at a time without an early way out (a loop the compiler runs wide), then one by one.
        while (end + 8 <= n) {
            bool all = true;
            for (size_t j = 0; j < 8; ++j) all &= onPiece(times[end + j]);
            if (!all) break;
            end += 8;
        }
        while (end < n && onPiece(times[end])) ++end;
        const Cubic& c = cubics_[i];
        const float start = c.start, perTime = c.perTime, c0 = c.c0, c1 = c.c1, c2 = c.c2, c3 = c.c3;
        for (size_t m = k; m < end; ++m) {
            const float u = (times[m] - start) * perTime;
            out[m] = c0 + u * (c1 + u * (c2 + u * c3));
        }
        k = end;
    }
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
