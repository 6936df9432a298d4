// An authored easing curve: keyframes with tangents, evaluated at a time (usually a fraction in
// [0, 1]). Between two keys the value follows the cubic Hermite spline of their values and
// tangents; before the first key and after the last the curve holds the end values. An infinite
// time holds an end value too, and a NaN time (a length gone wrong upstream) the first key's.
#pragma once

#include <cstddef>
#include <vector>

namespace lootline {

struct CurveKey {
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope arriving at the key (value per time unit)
    float outTangent = 0;  // slope leaving the key
};

class Curve {
public:
    Curve() = default;
    explicit Curve(std::vector<CurveKey> keys);

    static Curve Linear(float v0 = 0, float v1 = 1);  // straight from (0, v0) to (1, v1)
    static Curve EaseInOut(float v0 = 0, float v1 = 1);  // flat tangents at both ends
    static Curve Constant(float v);

    // An empty curve answers 0.
    float Evaluate(float time) const;
    // Evaluate's value (to float rounding) for runs of times that mostly grow (a curve along a
    // path, read thousands of times a frame): `piece` (start it at 0) keeps the key found last,
    // the search goes on from there, and each piece is a ready polynomial.
    float EvaluateFrom(float time, size_t& piece) const {
        const size_t n = keys_.size();
        if (n == 0) return 0;
        if (!(time > keys_.front().time)) return keys_.front().value;  // NaN included
        if (time >= keys_.back().time) return keys_.back().value;
        size_t i = piece < n - 1 && keys_[piece].time <= time ? piece : 0;
        while (keys_[i + 1].time <= time) ++i;
        piece = i;
        const Cubic& c = cubics_[i];
        const float u = (time - c.start) * c.perTime;
        return c.c0 + u * (c.c1 + u * (c.c2 + u * c.c3));
    }
    // EvaluateFrom's value for each of `n` times, bit for bit, into `out`: times that grow (a
    // wrap here and there is fine) are read a run per piece, in one loop the compiler can run
    // several times wide. Any order of times is answered right, only slower.
    void EvaluateRun(const float* times, float* out, size_t n) const;
    const std::vector<CurveKey>& Keys() const { return keys_; }
    bool Empty() const { return keys_.empty(); }

    friend bool operator==(const Curve& a, const Curve& b);

private:
    // The Hermite piece from k0 to k1 at `t` (k0.time <= t < k1.time).
    static float Piece(const CurveKey& k0, const CurveKey& k1, float t) {
        const float dt = k1.time - k0.time;
        if (dt <= 0) return k1.value;
        const float s = (t - k0.time) / dt;
        const float s2 = s * s, s3 = s2 * s;
        const float h00 = 2 * s3 - 3 * s2 + 1;
        const float h10 = s3 - 2 * s2 + s;
        const float h01 = -2 * s3 + 3 * s2;
        const float h11 = s3 - s2;
        return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
    }

    // The Hermite piece from key i to key i+1 as a polynomial in the piece's own time (0 to 1).
    struct Cubic {
        float start = 0, perTime = 0;
        float c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    };

    std::vector<CurveKey> keys_;  // sorted by time
    std::vector<Cubic> cubics_;   // one per pair of neighbouring keys
};

}  // namespace lootline
