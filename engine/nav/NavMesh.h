// The navigation mesh: where agents may walk, baked from a level's floors with its obstacles cut out.
//
// Give BakeNavMesh the walkable triangles (floors, in world space) and the obstacles (oriented boxes
// and, for odd shapes, triangle meshes). The mesh keeps `agentRadius` away from every edge and
// obstacle, leaves out floor with less than `agentHeight` of headroom and any slope steeper than
// `maxSlope`. A bake that fails answers a status and a message, never a half-built mesh.
//
// Walkable triangles face up when wound counter-clockwise seen from above (the renderer's front
// faces); a triangle facing down is never walked on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace lootline {

class Log;
class NavMeshLibrary;

struct NavBakeSettings {
    float agentRadius = 0.5f;   // [>= 0] [units] distance kept from edges and obstacles
    float agentHeight = 2.0f;   // [> 0] [units] headroom an agent needs
    float maxSlope = 45.0f;     // [0, 90) [degrees] steepest walkable floor
    float maxClimb = 0.4f;      // [>= 0] [units] highest step an agent walks up
    float cellSize = 0.2f;      // [> 0] [units] horizontal resolution; smaller is finer and slower
    float cellHeight = 0.0f;    // [>= 0] [units] vertical resolution; 0 means half the cell size
};

// An oriented box in world space: centre, half of its size along its own axes, rotation.
struct NavBox {
    Vec3 center{0, 0, 0};
    Vec3 halfSize{0.5f, 0.5f, 0.5f};
    Quat rotation{1, 0, 0, 0};
};

struct NavGeometry {
    // Triangles agents may walk on: three indices into `walkableVertices` each.
    std::vector<Vec3> walkableVertices;
    std::vector<uint32_t> walkableTriangles;
    // Boxes cut out of the walkable area, whatever their height (a low kerb is carved too), as long
    // as they reach within an agent's height above the floor.
    std::vector<NavBox> obstacleBoxes;
    // Solid shapes given as triangles; they block where they really stand (no walking on top).
    std::vector<Vec3> obstacleVertices;
    std::vector<uint32_t> obstacleTriangles;

    // Appends a mesh, its vertices taken through `toWorld`. A mirroring transform (negative
    // determinant) has its winding flipped so that up stays up.
    void AddWalkableMesh(const std::vector<Vec3>& vertices, const std::vector<uint32_t>& triangles,
                         const Mat4& toWorld);
    // The top of a box, for floors given as box colliders.
    void AddWalkableBoxTop(const NavBox& box);
    void AddObstacleMesh(const std::vector<Vec3>& vertices, const std::vector<uint32_t>& triangles,
                         const Mat4& toWorld);
};

enum class NavBakeStatus {
    Ok,
    InvalidSettings,   // a setting out of its range
    InvalidGeometry,   // NaN or infinite coordinates, an index out of range
    NothingWalkable,   // no walkable triangle, or everything was carved away
    TooLarge,          // the grid or the mesh would exceed the library's limits
    Failed,            // the library refused (its message is in the log)
};

const char* ToString(NavBakeStatus status);

class NavMesh;

struct NavBakeResult {
    NavBakeStatus status = NavBakeStatus::Failed;
    std::string message;             // why, when status is not Ok
    std::unique_ptr<NavMesh> mesh;   // set when status is Ok
};

// `log` (may be null) receives the library's own complaints as warnings.
NavBakeResult BakeNavMesh(const NavGeometry& geometry, const NavBakeSettings& settings,
                          Log* log = nullptr);

class NavMesh {
public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // The point of the mesh nearest to `point`, searched within `maxDistance` (every axis);
    // none when the mesh has no point that near.
    std::optional<Vec3> NearestPoint(Vec3 point, float maxDistance) const;
    // Nearest within a box of half size `halfExtents` around `point`.
    std::optional<Vec3> NearestPointInBox(Vec3 point, Vec3 halfExtents) const;
    // The corners of the shortest walk from `from` to `to` (both snapped to the mesh), first the
    // start, last the end, or the point nearest to `to` that can be reached. Empty when either end
    // is off the mesh.
    std::vector<Vec3> FindPath(Vec3 from, Vec3 to) const;

    const NavBakeSettings& Settings() const { return settings_; }
    Vec3 BoundsMin() const { return boundsMin_; }
    Vec3 BoundsMax() const { return boundsMax_; }
    int PolygonCount() const;
    // The walkable surface as triangles (three points each), for drawing and checks.
    std::vector<Vec3> Triangles() const;

    // The backend's mesh behind it (engine/nav's own).
    const NavMeshLibrary& Library() const { return *library_; }

private:
    friend NavBakeResult BakeNavMesh(const NavGeometry&, const NavBakeSettings&, Log*);
    NavMesh();

    std::unique_ptr<NavMeshLibrary> library_;
    NavBakeSettings settings_;
    Vec3 boundsMin_{0, 0, 0};
    Vec3 boundsMax_{0, 0, 0};
};

}  // namespace lootline
