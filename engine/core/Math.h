// Vectors, rotations and the few rules the game relies on.
//
// World units; the corridor runs along +z, x is across it, y is up. Euler angles are degrees and
// are applied z first, then x, then y (yaw is Euler y). Reading Euler angles back answers each
// component in [0, 360).
#pragma once

#define GLM_FORCE_XYZW_ONLY
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace lootline {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// RGBA, floats, 0..1 (higher for HDR colours).
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};

// Unit length, or the zero vector when the length is (nearly) zero.
Vec3 Normalized(Vec3 v);
// No component is infinite or NaN.
inline bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Two positions are equal when their squared distance is below 1e-10.
bool PositionsEqual(Vec3 a, Vec3 b);

// Degrees, applied z, then x, then y.
Quat QuatFromEuler(Vec3 eulerDegrees);
// Each component in [0, 360).
Vec3 EulerFromQuat(Quat q);
// A rotation whose +z points along `forward` with +y as near `up` as possible. A zero forward
// answers the identity.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);
// Normalised linear interpolation along the shorter arc; t is clamped to [0, 1].
Quat Nlerp(Quat a, Quat b, float t);
// Smallest angle between two rotations, in degrees.
float AngleBetween(Quat a, Quat b);

inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
float Clamp01(float v);
// Remainder that takes the sign of the dividend (like C's fmod).
float Mod(float a, float b);

}  // namespace lootline
