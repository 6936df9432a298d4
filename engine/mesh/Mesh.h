// CPU geometry: triangles with normals and texture coordinates, split into sub-meshes (one per
// material slot). A plain data class: the renderer draws it, physics and navigation read its
// triangles. Built from primitives here or loaded from a mesh file (MeshFile.h).
//
// Conventions: local units, primitives centred on the origin with their axis along +y; triangles
// wind counter-clockwise seen from outside; a mesh built here always has one normal and one uv
// per position.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace lootline {

// Axis-aligned box; an empty one (no point yet) has min > max.
struct Bounds {
    Vec3 min{1e30f};
    Vec3 max{-1e30f};

    bool Empty() const { return min.x > max.x; }
    Vec3 Center() const { return Empty() ? Vec3{0} : (min + max) * 0.5f; }
    Vec3 Size() const { return Empty() ? Vec3{0} : max - min; }
    void Encapsulate(Vec3 p);
    void Encapsulate(const Bounds& b);
    // The bounds of this box's eight corners after `m`.
    Bounds Transformed(const Mat4& m) const;
};

// A run of `indexCount` indices from `firstIndex`, drawn with one material slot.
struct SubMesh {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    friend bool operator==(const SubMesh&, const SubMesh&) = default;
};

struct Mesh {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;      // one per position, or empty
    std::vector<Vec2> uvs;          // one per position, or empty
    std::vector<uint32_t> indices;  // three per triangle
    // Material slot i draws subMeshes[i]; empty means one sub-mesh of every index.
    std::vector<SubMesh> subMeshes;
    Bounds bounds;  // of `positions`; RecalculateBounds() after editing them
    // Set when this stands in for a mesh file that did not load (why, naming the file): it is
    // then a unit box, drawn magenta.
    std::string loadError;

    size_t TriangleCount() const { return indices.size() / 3; }
    // The three corners of triangle `i` (i < TriangleCount()).
    std::array<Vec3, 3> Triangle(size_t i) const;
    int SubMeshCount() const { return subMeshes.empty() ? 1 : static_cast<int>(subMeshes.size()); }
    // Sub-mesh `slot`, or an empty one past the end.
    SubMesh SubMeshAt(int slot) const;

    void RecalculateBounds();
    // Smooth normals: each vertex averages the area-weighted normals of its triangles.
    void RecalculateNormals();
    // Appends `other` transformed by `m` as one more sub-mesh (the merge of mesh file parts).
    void Append(const Mesh& other, const Mat4& m = Mat4(1.0f));

    // Empty when the mesh is sound; else why not: mismatched attribute counts, an index out of
    // range, an index count not a multiple of 3, a sub-mesh outside the indices, a non-finite
    // value.
    std::string Problem() const;
};

// Primitives. Segment counts are clamped to sensible minimums (3 around, 2 along).
Mesh MakeBox(Vec3 size = Vec3{1});
Mesh MakeSphere(float radius = 0.5f, int segments = 24, int rings = 16);
// Closed cylinder, `height` along y.
Mesh MakeCylinder(float radius = 0.5f, float height = 1, int segments = 24);
// A cylinder with hemispherical ends; `height` is the full height, at least 2 * radius.
Mesh MakeCapsule(float radius = 0.5f, float height = 2, int segments = 24, int ringsPerCap = 6);
// Base disc at -height/2, apex at +height/2.
Mesh MakeCone(float radius = 0.5f, float height = 1, int segments = 24);
// A cut jewel, flat-shaded: a table on top, a crown down to the girdle (the widest ring, at
// y = 0), a pavilion down to a point. `facets` is the number of sides of the girdle.
Mesh MakeGem(float radius = 0.5f, float crownHeight = 0.2f, float pavilionDepth = 0.45f,
             int facets = 8, float tableRatio = 0.55f);
// A box whose edges and corners are rounded with `radius` (clamped to half the smallest side).
Mesh MakeRoundedBox(Vec3 size = Vec3{1}, float radius = 0.1f, int cornerSegments = 3);

}  // namespace lootline
