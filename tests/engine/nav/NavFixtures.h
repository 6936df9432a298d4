// Small levels for the navigation tests: a floor and a few boxes, built in a line or two.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMesh.h"

namespace lootline::navtest {

// A flat floor at y 0 spanning x in [-w/2, w/2] and z in [z0, z1].
inline NavGeometry Floor(float width, float z0, float z1) {
    NavGeometry g;
    g.AddWalkableBoxTop({{0, -0.25f, (z0 + z1) * 0.5f}, {width * 0.5f, 0.25f, (z1 - z0) * 0.5f}, {1, 0, 0, 0}});
    return g;
}

// A wall standing on the floor: centre x/z, half sizes across and along, 2 units high.
inline NavBox Wall(float x, float z, float halfX, float halfZ, float height = 2.0f) {
    return {{x, height * 0.5f, z}, {halfX, height * 0.5f, halfZ}, {1, 0, 0, 0}};
}

inline std::unique_ptr<NavMesh> Bake(const NavGeometry& g, const NavBakeSettings& s = {}) {
    NavBakeResult r = BakeNavMesh(g, s);
    EXPECT_EQ(r.status, NavBakeStatus::Ok) << r.message;
    return std::move(r.mesh);
}

// Whether a point lies on the walkable surface (a mesh point within a few centimetres).
inline bool Walkable(const NavMesh& mesh, Vec3 p) {
    auto q = mesh.NearestPointInBox(p, {0.02f, 0.5f, 0.02f});
    return q && std::hypot(q->x - p.x, q->z - p.z) < 0.02f;
}

// Whether a ground point lies inside a box's footprint grown by `margin`.
inline bool InFootprint(const NavBox& b, Vec3 p, float margin) {
    const Vec3 local = glm::inverse(b.rotation) * (p - b.center);
    return std::fabs(local.x) < b.halfSize.x + margin && std::fabs(local.z) < b.halfSize.z + margin;
}

}  // namespace lootline::navtest
