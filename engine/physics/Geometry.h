// Exact ray and overlap tests for the primitive shapes, in world space. Private to the physics
// folder: the collision world answers with closed formulas, never computing contact points or
// penetration depths, which nothing in the game needs.
#pragma once

#include <glm/mat3x3.hpp>

#include "engine/core/Math.h"

namespace lootline::geometry {

struct Sphere {
    Vec3 center{0.0f};
    float radius = 0;
};
// The points within `radius` of the segment a-b.
struct Capsule {
    Vec3 a{0.0f}, b{0.0f};
    float radius = 0;
};
// An oriented box: the columns of `axes` are its unit axes.
struct Box {
    Vec3 center{0.0f};
    glm::mat3 axes{1.0f};
    Vec3 half{0.0f};
};

struct Triangle {
    Vec3 a{0.0f}, b{0.0f}, c{0.0f};
};

// A ray with unit direction. A hit answers the distance of the first entry into the shape and
// the outward normal there. A ray that starts inside the shape or on its surface is not a hit.
struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};
};
struct RayEntry {
    float distance = 0;
    Vec3 normal{0.0f};
};
bool Intersect(const Ray& ray, const Sphere& s, float maxDistance, RayEntry& out);
bool Intersect(const Ray& ray, const Capsule& c, float maxDistance, RayEntry& out);
bool Intersect(const Ray& ray, const Box& b, float maxDistance, RayEntry& out);

// Whether two shapes share a point (touching counts).
bool Overlap(const Sphere& a, const Sphere& b);
bool Overlap(const Sphere& a, const Capsule& b);
bool Overlap(const Capsule& a, const Capsule& b);
bool Overlap(const Sphere& a, const Box& b);
bool Overlap(const Capsule& a, const Box& b);
bool Overlap(const Box& a, const Box& b);
// A triangle counts from both sides; a shape wholly on one side of it does not touch it.
bool Overlap(const Sphere& a, const Triangle& t);
bool Overlap(const Capsule& a, const Triangle& t);
bool Overlap(const Box& a, const Triangle& t);

// Closest points, for the tests above and their callers.
Vec3 ClosestOnSegment(Vec3 p, Vec3 a, Vec3 b);
float SegmentSegmentDistanceSquared(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2);
float PointBoxDistanceSquared(Vec3 p, const Box& b);
Vec3 ClosestOnTriangle(Vec3 p, const Triangle& t);
// Whether the segment p-q meets the triangle (touching counts).
bool SegmentCrossesTriangle(Vec3 p, Vec3 q, const Triangle& t);

}  // namespace lootline::geometry
