// Private to engine/nav: what NavMesh asks of the navigation library's mesh and query, one
// implementation per backend (Debian's native Recast & Detour in NavMeshDetour.cpp, its
// WebAssembly build in web/NavMeshWeb.cpp). The wrapper's own rules (input checks, the widening
// nearest-point search, how a path's ends snap to the mesh) live once, in NavMesh.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace lootline {

class Log;
class NavMesh;
struct NavBakeInput;
struct NavBakeResult;

// A polygon of a navigation mesh; 0 is none.
using NavPolyRef = uint64_t;

class NavMeshLibrary {
public:
    // Bakes the input PrepareBake checked; null, with the status and reason in `failure`, when the
    // library refuses. `log` (may be null) receives the library's own complaints.
    static std::unique_ptr<NavMeshLibrary> Bake(const NavBakeInput& in, Log* log, NavBakeResult& failure);
    virtual ~NavMeshLibrary() = default;

    // The nearest polygon within the box of half size `halfExtents` around `point`, as the
    // library's findNearestPoly chooses it, its nearest point into `nearest`; 0 when none.
    // `over` (may be null): the point lies straight above or below that polygon.
    virtual NavPolyRef Nearest(const float* point, const float* halfExtents, float* nearest, bool* over) const = 0;
    // The corners of the walk from `startPos` on `start` to `endPos` on `end`, or to the point of
    // the last polygon reached nearest to `endPos`; empty when there is no path.
    virtual std::vector<Vec3> Path(NavPolyRef start, const float* startPos, NavPolyRef end,
                                   const float* endPos) const = 0;
    virtual int PolygonCount() const = 0;
    // The walkable surface as triangles (three points each).
    virtual std::vector<Vec3> Triangles() const = 0;

    // Every polygon lies within these (the mesh's one tile's bounds), set by the bake.
    Vec3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
};

// The nearest polygon within the box of half size `halfExtents` around `point`, its nearest point
// into `nearest`; 0 when none.
NavPolyRef NearestPoly(const NavMesh& mesh, const float* point, const float* halfExtents, float* nearest);
// The same within `maxDistance`, widening the search only as far as needed.
NavPolyRef NearestPolyWithin(const NavMesh& mesh, const float* point, float maxDistance, float* nearest);

}  // namespace lootline
