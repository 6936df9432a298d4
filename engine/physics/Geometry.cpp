/*
 * Answers ray entries and overlaps for spheres, capsules, oriented boxes and triangles by
 * arithmetic on the arguments alone; no state is kept, so calls can come in any order. Round
 * shapes are reduced to a centre or a segment, whose squared distance to the other shape is
 * compared with a squared radius or sum of radii, which saves square roots. Box against box and
 * box against triangle look for a separating axis instead. Ray tests need a unit direction and
 * write `out` only when they return true.
 */
#include "engine/physics/Geometry.h"

#include <algorithm>
#include <cmath>

namespace lootline::geometry {
namespace {

// Compared with squared lengths as well as direction components: a segment up to about 1e-6 long
// has a square this small and is handled as a point.
constexpr float kParallel = 1e-12f;

float Length2(Vec3 v) { return glm::dot(v, v); }

// First entry of a ray into a sphere, for an origin known to be outside it; < 0 for a miss.
float EnterSphere(Vec3 origin, Vec3 dir, Vec3 center, float radius) {
    // With a unit direction the distances solve t*t + 2*b*t + c = 0, and the smaller root is the
    // entry. From 5 units away, heading straight at a sphere of radius 1: b = -5, c = 24, disc =
    // 1, so t = 5 - 1 = 4.
    Vec3 m = origin - center;
    float b = glm::dot(m, dir);
    float c = glm::dot(m, m) - radius * radius;
    if (b > 0) return -1;  // outside and heading away
    float disc = b * b - c;
    if (disc < 0) return -1;
    return -b - std::sqrt(disc);
}

// Squared distance from p to the box [-half, half] (box-local coordinates).
float LocalBoxDistance2(Vec3 p, Vec3 half) {
    // Within the box's range an axis adds nothing, so a point inside has distance 0. With half (1,
    // 1, 1), p = (3, 0, 0) gives q = (2, 0, 0) and the answer 4.
    Vec3 q = glm::max(glm::abs(p) - half, Vec3(0.0f));
    return glm::dot(q, q);
}

}  // namespace

Vec3 ClosestOnSegment(Vec3 p, Vec3 a, Vec3 b) {
    Vec3 ab = b - a;
    float len2 = Length2(ab);
    if (len2 <= 0) return a;
    float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

// Finds the parameters s and t of the nearest points: s from the infinite lines, clamped, then the
// t that suits it. If t has to be clamped, s is worked out again for that end. From
// (0,0,0)-(4,0,0) to (6,3,0)-(6,1,0): s = 1.5 becomes 1, t = 1.5 becomes 1, and the answer is 2*2
// + 1*1 = 5.
float SegmentSegmentDistanceSquared(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
    Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = Length2(d1), e = Length2(d2), f = glm::dot(d2, r);
    float s = 0, t = 0;
    if (a <= kParallel && e <= kParallel) return Length2(r);
    if (a <= kParallel) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = glm::dot(d1, r);
        if (e <= kParallel) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float b = glm::dot(d1, d2);
            float denom = a * e - b * b;
            // Parallel segments have no single nearest pair and denom can be 0; s = 0 will do,
            // since the steps below find the t that goes with it.
            s = denom > 0 ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return Length2((p1 + d1 * s) - (p2 + d2 * t));
}

float PointBoxDistanceSquared(Vec3 p, const Box& b) {
    return LocalBoxDistance2(glm::transpose(b.axes) * (p - b.center), b.half);
}

bool Intersect(const Ray& ray, const Sphere& s, float maxDistance, RayEntry& out) {
    if (Length2(ray.origin - s.center) <= s.radius * s.radius) return false;  // starts inside
    float t = EnterSphere(ray.origin, ray.direction, s.center, s.radius);
    if (t < 0 || t > maxDistance) return false;
    out.distance = t;
    out.normal = glm::normalize(ray.origin + ray.direction * t - s.center);
    return true;
}

bool Intersect(const Ray& ray, const Capsule& c, float maxDistance, RayEntry& out) {
    Vec3 o = ray.origin, d = ray.direction;
    if (Length2(o - ClosestOnSegment(o, c.a, c.b)) <= c.radius * c.radius) return false;
    // The capsule is the union of a finite cylinder and two end spheres, and the origin lies
    // outside all three, so the entry is the earliest entry into any of them.
    float best = -1;
    Vec3 ba = c.b - c.a, oa = o - c.a;
    float baba = glm::dot(ba, ba);
    if (baba > 0) {
        float bard = glm::dot(ba, d), baoa = glm::dot(ba, oa);
        // The quadratic of the infinite cylinder, scaled by baba so that the axis need not be
        // normalised. qa is baba times the squared sine of the angle between ray and axis; near 0
        // the ray runs along the axis, and the entry is left to the end spheres.
        float qa = baba - bard * bard;
        float qb = baba * glm::dot(d, oa) - baoa * bard;
        float qc = baba * glm::dot(oa, oa) - baoa * baoa - c.radius * c.radius * baba;
        float h = qb * qb - qa * qc;
        if (qa > kParallel * baba && h >= 0) {
            float t = (-qb - std::sqrt(h)) / qa;
            // y grows along the axis from 0 at c.a to baba at c.b. Outside that range the hit is
            // on the infinite cylinder but past the capsule's straight part.
            float y = baoa + t * bard;
            if (t >= 0 && y > 0 && y < baba) best = t;
        }
    }
    for (Vec3 end : {c.a, c.b}) {
        float t = EnterSphere(o, d, end, c.radius);
        if (t >= 0 && (best < 0 || t < best)) best = t;
    }
    if (best < 0 || best > maxDistance) return false;
    Vec3 p = o + d * best;
    out.distance = best;
    out.normal = glm::normalize(p - ClosestOnSegment(p, c.a, c.b));
    return true;
}

// Clips the ray against three pairs of parallel faces: it is in the box from the latest entry,
// tNear, to the earliest exit, tFar. For a box centred 5 ahead with a half depth of 0.25, the z
// faces give 4.75 and 5.25, and 4.75 is the answer if the other axes enter no later and exit no
// sooner.
bool Intersect(const Ray& ray, const Box& b, float maxDistance, RayEntry& out) {
    glm::mat3 toLocal = glm::transpose(b.axes);
    Vec3 o = toLocal * (ray.origin - b.center), d = toLocal * ray.direction;
    float tNear = -INFINITY, tFar = INFINITY;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < kParallel) {
            if (std::abs(o[i]) > b.half[i]) return false;
            continue;
        }
        float t1 = (-b.half[i] - o[i]) / d[i], t2 = (b.half[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tNear) {
            tNear = t1;
            axis = i;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return false;
    }
    // tNear <= 0 means the origin is inside or on the surface.
    if (axis < 0 || tNear <= 0 || tNear > maxDistance) return false;
    Vec3 local(0.0f);
    local[axis] = d[axis] > 0 ? -1.0f : 1.0f;
    out.distance = tNear;
    out.normal = b.axes * local;
    return true;
}

bool Overlap(const Sphere& a, const Sphere& b) {
    float r = a.radius + b.radius;
    return Length2(a.center - b.center) <= r * r;
}

bool Overlap(const Sphere& a, const Capsule& b) {
    float r = a.radius + b.radius;
    return Length2(a.center - ClosestOnSegment(a.center, b.a, b.b)) <= r * r;
}

bool Overlap(const Capsule& a, const Capsule& b) {
    float r = a.radius + b.radius;
    return SegmentSegmentDistanceSquared(a.a, a.b, b.a, b.b) <= r * r;
}

bool Overlap(const Sphere& a, const Box& b) { return PointBoxDistanceSquared(a.center, b) <= a.radius * a.radius; }

bool Overlap(const Capsule& a, const Box& b) {
    glm::mat3 toLocal = glm::transpose(b.axes);
    Vec3 p = toLocal * (a.a - b.center), q = toLocal * (a.b - b.center);
    float r2 = a.radius * a.radius;
    // Does the segment pass through the box?
    Vec3 d = q - p;
    float t0 = 0, t1 = 1;
    bool crosses = true;
    for (int i = 0; i < 3 && crosses; ++i) {
        if (std::abs(d[i]) < kParallel) {
            crosses = std::abs(p[i]) <= b.half[i];
            continue;
        }
        float e1 = (-b.half[i] - p[i]) / d[i], e2 = (b.half[i] - p[i]) / d[i];
        if (e1 > e2) std::swap(e1, e2);
        t0 = std::max(t0, e1);
        t1 = std::min(t1, e2);
        crosses = t0 <= t1;
    }
    if (crosses) return true;
    // The distance from a point moving along the segment to the box is convex in the segment
    // parameter, so a golden-section search finds its minimum.
    auto dist2 = [&](float t) { return LocalBoxDistance2(p + d * t, b.half); };
    float lo = 0, hi = 1;
    constexpr float kGolden = 0.618034f;
    float x1 = hi - kGolden * (hi - lo), x2 = lo + kGolden * (hi - lo);
    float f1 = dist2(x1), f2 = dist2(x2);
    if (std::min({dist2(0), dist2(1), f1, f2}) <= r2) return true;
    // Each step keeps 0.618 of the interval, so about 34 steps reach 1e-7; the cap ends the loop
    // whatever rounding does. Any sample within the radius settles the answer before the minimum
    // is found.
    for (int i = 0; i < 48 && hi - lo > 1e-7f; ++i) {
        // The minimum lies left of x2. The old x1 falls where the new x2 belongs, because 0.618
        // squared is about 1 - 0.618, so a step costs one new distance.
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - kGolden * (hi - lo);
            f1 = dist2(x1);
            if (f1 <= r2) return true;
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + kGolden * (hi - lo);
            f2 = dist2(x2);
            if (f2 <= r2) return true;
        }
    }
    return false;
}

// Separating axes: the three face normals of each box and the nine edge-edge cross products.
bool Overlap(const Box& a, const Box& b) {
    // A small slack on near-parallel edges, whose cross products are near zero.
    constexpr float kSlack = 1e-6f;
    float r[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.axes[i], b.axes[j]);
            absR[i][j] = std::abs(r[i][j]) + kSlack;
        }
    Vec3 dist = b.center - a.center;
    float t[3] = {glm::dot(dist, a.axes[0]), glm::dot(dist, a.axes[1]), glm::dot(dist, a.axes[2])};
    const Vec3& ea = a.half;
    const Vec3& eb = b.half;
    for (int i = 0; i < 3; ++i) {
        // The half width of b along a's axis i. Unit half extents turned 45 degrees about another
        // axis of a give 0.707 + 0.707 = 1.414.
        float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (std::abs(t[i]) > ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::abs(tj) > ra + eb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The axis is a's axis i crossed with b's axis j, left unnormalised since both sides
            // of the comparison scale alike. For parallel edges everything shrinks towards 0, and
            // the slack in absR keeps rounding from passing for a gap.
            float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            float tl = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::abs(tl) > ra + rb) return false;
        }
    }
    return true;
}

// Real-Time Collision Detection (Ericson), 5.1.5: by the Voronoi regions of the triangle.
Vec3 ClosestOnTriangle(Vec3 p, const Triangle& t) {
    // The signs of these dot products tell which region p is in. For corners (0,0,0), (4,0,0),
    // (0,4,0) and p = (1,-2,0): d1 = 4, d3 = -12 and vc = -128, so the edge from t.a to t.b
    // answers at 4 / 16 of its length, (1,0,0).
    Vec3 ab = t.b - t.a, ac = t.c - t.a, ap = p - t.a;
    float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return t.a;
    Vec3 bp = p - t.b;
    float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return t.b;
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return t.a + ab * (d1 / (d1 - d3));
    Vec3 cp = p - t.c;
    float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return t.c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return t.a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return t.b + (t.c - t.b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    float denom = va + vb + vc;
    if (!(std::abs(denom) > 0)) return t.a;  // a degenerate triangle
    float v = vb / denom, w = vc / denom;
    return t.a + ab * v + ac * w;
}

bool SegmentCrossesTriangle(Vec3 p, Vec3 q, const Triangle& t) {
    Vec3 n = glm::cross(t.b - t.a, t.c - t.a);
    float dp = glm::dot(n, p - t.a), dq = glm::dot(n, q - t.a);
    if ((dp > 0 && dq > 0) || (dp < 0 && dq < 0)) return false;
    // Values of the same sign have already left, so equal ones are both 0 here, and the division
    // below would be 0 / 0. A triangle without area has n = 0 and ends here too.
    if (dp == dq) return false;  // in the triangle's plane: the edge tests cover it
    Vec3 x = p + (q - p) * (dp / (dp - dq));
    // Inside when x is on the inner side of all three edges.
    Vec3 c0 = glm::cross(t.b - t.a, x - t.a), c1 = glm::cross(t.c - t.b, x - t.b), c2 = glm::cross(t.a - t.c, x - t.c);
    return glm::dot(c0, n) >= 0 && glm::dot(c1, n) >= 0 && glm::dot(c2, n) >= 0;
}

bool Overlap(const Sphere& a, const Triangle& t) {
    return Length2(a.center - ClosestOnTriangle(a.center, t)) <= a.radius * a.radius;
}

bool Overlap(const Capsule& a, const Triangle& t) {
    float r2 = a.radius * a.radius;
    // Apart, the nearest points are an end of the segment and the triangle, or the segment
    // and an edge of the triangle.
    if (Length2(a.a - ClosestOnTriangle(a.a, t)) <= r2) return true;
    if (Length2(a.b - ClosestOnTriangle(a.b, t)) <= r2) return true;
    if (SegmentSegmentDistanceSquared(a.a, a.b, t.a, t.b) <= r2) return true;
    if (SegmentSegmentDistanceSquared(a.a, a.b, t.b, t.c) <= r2) return true;
    if (SegmentSegmentDistanceSquared(a.a, a.b, t.c, t.a) <= r2) return true;
    // A segment through the middle of a large triangle can have both its ends and all three edges
    // beyond the radius; this catches it.
    return SegmentCrossesTriangle(a.a, a.b, t);
}

// Separating axes (Akenine-Moller): the box's three axes, the triangle's normal and the nine
// cross products of their edges, in box-local coordinates.
bool Overlap(const Box& box, const Triangle& t) {
    glm::mat3 toLocal = glm::transpose(box.axes);
    Vec3 v[3] = {toLocal * (t.a - box.center), toLocal * (t.b - box.center), toLocal * (t.c - box.center)};
    const Vec3& h = box.half;
    for (int i = 0; i < 3; ++i) {
        float lo = std::min({v[0][i], v[1][i], v[2][i]}), hi = std::max({v[0][i], v[1][i], v[2][i]});
        if (lo > h[i] || hi < -h[i]) return false;
    }
    Vec3 e[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    Vec3 n = glm::cross(e[0], e[1]);
    float r = h.x * std::abs(n.x) + h.y * std::abs(n.y) + h.z * std::abs(n.z);
    if (std::abs(glm::dot(n, v[0])) > r) return false;
    for (const Vec3& edge : e) {
        for (int j = 0; j < 3; ++j) {
            Vec3 axis(0.0f);
            axis[j] = 1;
            axis = glm::cross(edge, axis);
            // An edge parallel to the box axis gives a zero axis: the projections and ra are all
            // 0, no gap is reported and the other axes decide.
            float p0 = glm::dot(v[0], axis), p1 = glm::dot(v[1], axis), p2 = glm::dot(v[2], axis);
            float ra = h.x * std::abs(axis.x) + h.y * std::abs(axis.y) + h.z * std::abs(axis.z);
            if (std::min({p0, p1, p2}) > ra || std::max({p0, p1, p2}) < -ra) return false;
        }
    }
    return true;
}

}  // namespace lootline::geometry
