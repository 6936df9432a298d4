// Private to engine/nav: a bake's input as the navigation library takes it, checked and worked out
// once for both backends (Debian's native library on the desktop, its WebAssembly build on the
// web), so that the two bake the same mesh from the same geometry.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/nav/NavMesh.h"

namespace lootline {

struct NavBakeInput {
    NavBakeSettings settings;  // cellHeight worked out
    std::vector<float> verts;  // walkable triangles: x, y, z per vertex
    std::vector<int> tris;
    std::vector<float> obstacleVerts;  // solid triangles
    std::vector<int> obstacleTris;
    // A box's footprint to carve: a convex polygon in the ground plane (x, 0, z per corner) and
    // the height range of floor it blocks.
    struct Carve {
        std::vector<float> verts;
        float minY = 0, maxY = 0;
    };
    std::vector<Carve> carves;

    // The library's configuration, in cells where it counts in cells.
    float cs = 0, ch = 0;
    float walkableSlopeAngle = 0;
    int walkableHeight = 0, walkableClimb = 0, walkableRadius = 0;
    int maxEdgeLen = 0;
    float maxSimplificationError = 0;
    int minRegionArea = 0, mergeRegionArea = 0;
    int maxVertsPerPoly = 6;
    float detailSampleDist = 0, detailSampleMaxError = 0;
    float bmin[3] = {0, 0, 0}, bmax[3] = {0, 0, 0};
    int width = 0, height = 0;  // grid cells
};

// A bake that failed: no mesh, the status and why.
inline NavBakeResult Fail(NavBakeStatus status, std::string message) {
    NavBakeResult r;
    r.status = status;
    r.message = std::move(message);
    return r;
}

// Checks the geometry and settings and fills `out`; answers status Ok, or the failure to return.
NavBakeResult PrepareBake(const NavGeometry& geometry, const NavBakeSettings& settings, NavBakeInput& out);

// The one polygon flag we bake: walkable. The default query filter needs a non-zero flag.
inline constexpr unsigned short kWalkableFlag = 1;

}  // namespace lootline
