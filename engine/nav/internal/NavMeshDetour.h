// Private to engine/nav: the desktop backend's mesh, Debian's native Recast & Detour behind a
// NavMesh. Nothing outside this folder (and its tests) includes it.
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/nav/NavMesh.h"
#include "engine/nav/internal/NavBakeInput.h"
#include "engine/nav/internal/NavMeshLibrary.h"

namespace lootline {

// The polygons of the mesh's one tile as a plain graph for the path search: per polygon its
// neighbours and the midpoint of the edge shared with each (where the search enters it), built
// once from the tile's links.
struct NavPolyGraph {
    dtPolyRef base = 0;                 // reference of polygon 0
    std::vector<uint32_t> firstEdge;    // polygon i's edges are [firstEdge[i], firstEdge[i + 1])
    std::vector<uint32_t> edgeTo;       // the neighbour's index
    std::vector<float> edgeMid;         // three floats per edge
    std::vector<float> edgeEnds;        // the edge's two ends (left, right as the library names them), six floats
    std::vector<uint32_t> edgeBack;     // the neighbour's edge back over the same edge (same midpoint), or ~0
    std::vector<uint32_t> pairFirst;    // polygon i's distances between its edge midpoints start here
    std::vector<float> pairDist;        // per polygon of n edges, n * n: from the midpoint of edge a to that of b
    std::vector<uint8_t> walkable;      // passes the filter
    std::vector<float> bounds;          // per polygon its box (min xyz, max xyz) over its outline and detail points
    float climb = 0;                    // the tile's walkable climb, as the nearest-polygon choice uses it
    // One search's state of a polygon, valid when `visit` is the search's number (so nothing is
    // cleared between searches).
    struct Node {
        float pos[3];        // where the search first entered it
        uint32_t posEdge;    // the edge whose midpoint that is (~0: the start point)
        float cost, total;   // from the start; plus the estimate to the end
        float toEnd;         // straight distance from `pos` to the end
        uint32_t parent;
        uint32_t parentEdge; // the parent's edge into it (the first, should two lead here)
        uint32_t heapAt;     // its place in the open list while open
        uint32_t visit;
        uint8_t open, closed;
    };
    std::vector<Node> nodes;
    std::vector<uint32_t> chain;        // the path found, end first
    std::vector<uint32_t> heap;         // the open list: a binary heap of polygon indices on `total`
    uint32_t visit = 0;
    std::vector<float> portals;         // string pulling: each portal's left and right end, six floats
    std::vector<uint32_t> pathEdges;    // the last search's path: edge i joins polygon i to i + 1
    std::vector<dtPolyRef> pathPolys;   // and its polygons, to know it again
};

class DetourNavMesh final : public NavMeshLibrary {
public:
    dtNavMesh* mesh = nullptr;        // owns the baked tile data
    dtNavMeshQuery* query = nullptr;  // for nearest points and paths outside the crowd
    dtQueryFilter filter;             // every walkable polygon (flag 1), cost 1

    DetourNavMesh() = default;
    DetourNavMesh(const DetourNavMesh&) = delete;
    DetourNavMesh& operator=(const DetourNavMesh&) = delete;
    ~DetourNavMesh() override {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }

    // The library's choice (findNearestPoly), with polygons that cannot be nearer than the best so
    // far left out.
    NavPolyRef Nearest(const float* point, const float* halfExtents, float* nearest, bool* over) const override;
    // Our polygon search and string pulling (FindPolyPath, StraightPath), the library's own
    // string pulling should ours not apply.
    std::vector<Vec3> Path(NavPolyRef start, const float* startPos, NavPolyRef end, const float* endPos) const override;
    int PolygonCount() const override;
    std::vector<Vec3> Triangles() const override;

    mutable std::unique_ptr<NavPolyGraph> graph;  // made by the first search that needs it
    const NavPolyGraph& Graph() const;

    // The polygons from `start` to `end` (or to the reachable one nearest to `end`), as the
    // library's own search chooses them: edge midpoints as the path's corners, straight-line
    // costs, the same heuristic. Answers the count written to `path`.
    int FindPolyPath(dtPolyRef start, dtPolyRef end, const float* startPos, const float* endPos, dtPolyRef* path,
                     int maxPath) const;

    // The corners of the shortest walk through `path` (found by FindPolyPath) from `startPos` to
    // `endPos`, as the library's string pulling gives them; false when the path is not this
    // tile's or the corners do not fit.
    bool StraightPath(const float* startPos, const float* endPos, const dtPolyRef* path, int count,
                      std::vector<Vec3>& corners) const;
};

// The desktop's library behind `mesh`.
inline const DetourNavMesh& Detour(const NavMesh& mesh) { return static_cast<const DetourNavMesh&>(mesh.Library()); }

}  // namespace lootline
