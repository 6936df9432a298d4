// The web backend: the bake input (NavBakeInput) goes to the library's WebAssembly build, whose
// steps mirror engine/nav/NavMeshDetour.cpp one for one.
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/nav/internal/NavBakeInput.h"
#include "engine/nav/web/NavWeb.h"

namespace lootline {

namespace {

Json Floats(const std::vector<float>& v) { return Json(v); }

// Writes the whole bake input as one JSON text. The key names are the agreement with the library's
// side, so a key renamed here must be renamed there too.
std::string InputJson(const NavBakeInput& in) {
    Json carves = Json::array();
    for (const NavBakeInput::Carve& c : in.carves)
        carves.push_back({{"verts", Floats(c.verts)}, {"minY", c.minY}, {"maxY", c.maxY}});
    Json cfg{{"cs", in.cs}, {"ch", in.ch}, {"walkableSlopeAngle", in.walkableSlopeAngle},
             {"walkableHeight", in.walkableHeight}, {"walkableClimb", in.walkableClimb},
             {"walkableRadius", in.walkableRadius}, {"maxEdgeLen", in.maxEdgeLen},
             {"maxSimplificationError", in.maxSimplificationError}, {"minRegionArea", in.minRegionArea},
             {"mergeRegionArea", in.mergeRegionArea}, {"maxVertsPerPoly", in.maxVertsPerPoly},
             {"detailSampleDist", in.detailSampleDist}, {"detailSampleMaxError", in.detailSampleMaxError},
             {"bmin", {in.bmin[0], in.bmin[1], in.bmin[2]}}, {"bmax", {in.bmax[0], in.bmax[1], in.bmax[2]}},
             {"width", in.width}, {"height", in.height}};
    // The agent's height, radius and climb go along as set, beside `cfg`, where the matching
    // walkable values are whole cells.
    Json doc{{"verts", Floats(in.verts)}, {"tris", in.tris}, {"obstacleVerts", Floats(in.obstacleVerts)},
             {"obstacleTris", in.obstacleTris}, {"carves", carves}, {"cfg", cfg},
             {"agentHeight", in.settings.agentHeight}, {"agentRadius", in.settings.agentRadius},
             {"maxClimb", in.settings.maxClimb}};
    return doc.dump();
}

}  // namespace

std::unique_ptr<NavMeshLibrary> NavMeshLibrary::Bake(const NavBakeInput& in, Log* log, NavBakeResult& failure) {
    // Filled by a successful bake: the polygon count in 0, the lowest corner of the bounds in 1 to
    // 3, the highest in 4 to 6.
    float info[7] = {0, 0, 0, 0, 0, 0, 0};
    char message[256] = "";
    const int handle = lootline_nav_bake(InputJson(in).c_str(), info, message, sizeof message);
    if (handle <= 0) {
        // A failed bake answers its status negated: -2 becomes the NavBakeStatus with value 2. The
        // library's text becomes the reason.
        failure = Fail(static_cast<NavBakeStatus>(-handle), message);
        // Other statuses reach the caller through `failure` alone and are not logged here.
        if (log && failure.status == NavBakeStatus::Failed) log->Warn(std::string("navigation bake: ") + message);
        return nullptr;
    }
    auto lib = std::make_unique<WebNavMesh>();
    lib->handle = handle;
    lib->polygons = static_cast<int>(info[0]);
    // The polygon mesh's bounds, which its one tile keeps.
    lib->boundsMin = {info[1], info[2], info[3]};
    lib->boundsMax = {info[4], info[5], info[6]};
    return lib;
}

NavPolyRef WebNavMesh::Nearest(const float* point, const float* halfExtents, float* nearest, bool* over) const {
    float out[4] = {0, 0, 0, 0};
    const double ref = lootline_nav_nearest(handle, point, halfExtents, out);
    // With no polygon in the box, `nearest` and `over` keep what the caller had in them.
    if (ref == 0) return 0;
    nearest[0] = out[0];
    nearest[1] = out[1];
    nearest[2] = out[2];
    if (over) *over = out[3] != 0;
    return static_cast<NavPolyRef>(ref);
}

std::vector<Vec3> WebNavMesh::Path(NavPolyRef start, const float* startPos, NavPolyRef end, const float* endPos) const {
    // The most corners the library may write; the buffer holds three floats for each. An answer of
    // 2 uses floats 0 to 5, and 0 gives the empty path that means no way was found.
    constexpr int kMaxCorners = 256;
    std::vector<float> corners(kMaxCorners * 3);
    const int n = lootline_nav_path(handle, static_cast<double>(start), startPos, static_cast<double>(end), endPos,
                                    corners.data(), kMaxCorners);
    std::vector<Vec3> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back({corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]});
    return out;
}

std::vector<Vec3> WebNavMesh::Triangles() const {
    // Called twice: without a buffer it answers how many floats there are, then it fills a buffer
    // of that size. The mesh must not change between the two calls.
    const int n = lootline_nav_triangles(handle, nullptr, 0);
    std::vector<float> floats(static_cast<size_t>(n));
    lootline_nav_triangles(handle, floats.data(), n);
    std::vector<Vec3> out;
    // Three floats make a point and three points a triangle, so 18 floats give 6 points, or 2
    // triangles. The bound drops an incomplete point at the end and copes with an empty list.
    for (size_t i = 0; i + 2 < floats.size(); i += 3) out.push_back({floats[i], floats[i + 1], floats[i + 2]});
    return out;
}

}  // namespace lootline
