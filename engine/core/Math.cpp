/*
 * Converts between Euler angles, directions and quaternions, and holds small float helpers.
 * QuatFromEuler and EulerFromQuat mirror each other: the product order in one decides which matrix
 * entries the other reads, so they must change together.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

namespace lootline {

Vec3 Normalized(Vec3 v) {
    const float len2 = glm::dot(v, v);
    // The bound is on the squared length, so vectors shorter than 1e-5 become zero.
    if (len2 < 1e-10f) return Vec3(0);
    return v / std::sqrt(len2);
}

bool PositionsEqual(Vec3 a, Vec3 b) {
    const Vec3 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}

Quat QuatFromEuler(Vec3 e) {
    const Vec3 r = glm::radians(e);
    const Quat qx = glm::angleAxis(r.x, kRight);
    const Quat qy = glm::angleAxis(r.y, kUp);
    const Quat qz = glm::angleAxis(r.z, kForward);
    return qy * qx * qz;
}

static float Wrap360(float deg) {
    float w = std::fmod(deg, 360.0f);
    if (w < 0) w += 360.0f;
    // A tiny negative such as -1e-6 plus 360 rounds to exactly 360, which must become 0.
    if (w >= 360.0f) w -= 360.0f;
    return w;
}

Vec3 EulerFromQuat(Quat q) {
    // m = Ry * Rx * Rz; glm matrices are column-major: m[col][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float m12 = m[2][1];  // row 1, column 2
    // This entry is -sin(x); rounding can push it just past 1, where asin would give NaN.
    const float sx = glm::clamp(-m12, -1.0f, 1.0f);
    float x = std::asin(sx), y = 0, z = 0;
    // Both atan2 pairs below are scaled by cos(x), which vanishes near 90 degrees; the bound
    // switches at about 89.74.
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);  // m02, m22
        z = std::atan2(m[0][1], m[1][1]);  // m10, m11
    } else {
        // Gimbal lock: put the whole turn into y.
        y = std::atan2(-m[0][2], m[0][0]);  // -m20, m00
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    const Vec3 f = Normalized(forward);
    if (f == Vec3(0)) return Quat(1, 0, 0, 0);
    Vec3 r = glm::cross(up, f);
    // A zero `up` lands here too.
    if (glm::dot(r, r) < 1e-12f) {
        // Looking straight along up: pick any perpendicular right.
        r = glm::cross(std::abs(f.z) < 0.9f ? kForward : kRight, f);
    }
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: x, y, z axes
    return glm::normalize(glm::quat_cast(m));
}

Quat Nlerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    // b and -b are the same rotation; a negative dot means the longer arc, so one is flipped.
    if (glm::dot(a, b) < 0) b = -b;
    const Quat r(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                 a.z + (b.z - a.z) * t);
    return glm::normalize(r);
}

float AngleBetween(Quat a, Quat b) {
    // The dot is the cosine of half the angle: for a 90 degree turn 0.7071, acos 45, doubled 90.
    // The min keeps acos off NaN.
    const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return glm::degrees(2.0f * std::acos(d));
}

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

float Mod(float a, float b) { return std::fmod(a, b); }

}  // namespace lootline
