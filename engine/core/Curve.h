// An authored easing curve: keyframes with tangents, evaluated at a time (usually a fraction in
// [0, 1]). Between two keys the value follows the cubic Hermite spline of their values and
// tangents; before the first key and after the last the curve holds the end values.
#pragma once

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
    const std::vector<CurveKey>& Keys() const { return keys_; }
    bool Empty() const { return keys_.empty(); }

    friend bool operator==(const Curve& a, const Curve& b);

private:
    std::vector<CurveKey> keys_;  // sorted by time
};

}  // namespace lootline
