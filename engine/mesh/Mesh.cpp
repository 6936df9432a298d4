/*
 * Builds triangle meshes from formulas and does the upkeep of a mesh: bounds, normals, sub-meshes,
 * joining and checking. The builders add vertices first and then refer to them by the index
 * AddVertex returned. AddTriangle and AddFacet turn a triangle to face a given outward direction,
 * so callers may pass corners in either order. Round shapes are profiles that AddLathe sweeps
 * around y, with AddDisc closing flat ends. Bounds are not kept up while vertices are added, so
 * they are computed once the last vertex is in.
 */
#include "engine/mesh/Mesh.h"

#include <algorithm>
#include <cmath>

namespace lootline {

namespace {

constexpr float kPi = 3.14159265358979f;

// Fills the three lists together so that they stay parallel, and returns the new vertex's index.
uint32_t AddVertex(Mesh& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    return static_cast<uint32_t>(m.positions.size() - 1);
}

// Adds the triangle wound so that it faces `outward`; drops a triangle without area (the poles
// of a sphere, the apex of a cone), which physics would choke on.
void AddTriangle(Mesh& m, uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
    const Vec3 n = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    // The squared length of the cross product is four times the squared area. A right triangle
    // with legs of 0.001 gives 1e-12 and stays; legs of 0.0001 give 1e-16 and it is dropped.
    if (glm::dot(n, n) < 1e-14f) return;
    // Swapping two corners reverses the cross product, so the stored order runs counter-clockwise
    // seen from the outward side.
    if (glm::dot(n, outward) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

// One point of a profile revolved around y: radius, height and the outward normal in the
// (radius, y) plane.
struct ProfilePoint {
    float radius;
    float y;
    Vec2 normal;
};

// Revolves a profile (top to bottom) around the y axis. The seam is duplicated so that uvs wrap.
void AddLathe(Mesh& m, const std::vector<ProfilePoint>& profile, int segments) {
    // Indices are offset by the vertices already present, so a lathe can be added to a mesh that
    // holds other parts.
    const auto first = static_cast<uint32_t>(m.positions.size());
    const int rows = static_cast<int>(profile.size());
    for (int k = 0; k < rows; ++k) {
        const ProfilePoint& pp = profile[static_cast<size_t>(k)];
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const float sx = std::sin(phi), cz = std::cos(phi);
            // v goes from 1 in the top row to 0 in the bottom one, so three rows get 1, 0.5 and 0.
            // The profile needs at least two points, because rows - 1 is the divisor.
            AddVertex(m, {pp.radius * sx, pp.y, pp.radius * cz},
                      Normalized({pp.normal.x * sx, pp.normal.y, pp.normal.x * cz}),
                      {static_cast<float>(s) / static_cast<float>(segments),
                       1 - static_cast<float>(k) / static_cast<float>(rows - 1)});
        }
    }
    // A row holds one vertex more than there are segments. With 4 segments, row 1 and column 2
    // give a = first + 7, b = first + 8, c = first + 12 and d = first + 13.
    const auto stride = static_cast<uint32_t>(segments + 1);
    for (int k = 0; k + 1 < rows; ++k) {
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = first + static_cast<uint32_t>(k) * stride + static_cast<uint32_t>(s);
            const uint32_t b = a + 1, c = a + stride, d = c + 1;
            // Only the sign of the dot product with this sum matters, so it is not normalized.
            // Where a row shrinks to a point, one triangle of the quad has no area and is dropped
            // while the other closes the surface.
            const Vec3 out = m.normals[a] + m.normals[b] + m.normals[c] + m.normals[d];
            AddTriangle(m, a, c, d, out);
            AddTriangle(m, a, d, b, out);
        }
    }
}

// Appends to a profile the arc of a circle of `radius` about (0, centreY), from the angle `from`
// to `to` (radians from +y towards the rim) in `steps` steps, both ends included; the normals
// point away from the centre.
void AddArc(std::vector<ProfilePoint>& profile, float radius, float centreY, float from, float to, int steps) {
    // Angle 0 is the top of the circle, half of pi the rim at full radius and pi the bottom, so
    // from 0 to pi in 2 steps gives exactly these three points. `steps` must be at least 1.
    for (int k = 0; k <= steps; ++k) {
        const float a = from + (to - from) * static_cast<float>(k) / static_cast<float>(steps);
        profile.push_back({radius * std::sin(a), centreY + radius * std::cos(a), {std::sin(a), std::cos(a)}});
    }
}

// A flat disc at height y facing up (+1) or down (-1).
void AddDisc(Mesh& m, float radius, float y, float facing, int segments) {
    const Vec3 n{0, facing, 0};
    // The disc has vertices of its own, even where a lathe ends on the same circle: the normals
    // differ there, and sharing them would shade the hard edge as if it were round.
    const uint32_t centre = AddVertex(m, {0, y, 0}, n, {0.5f, 0.5f});
    const auto ring = static_cast<uint32_t>(m.positions.size());
    for (int s = 0; s <= segments; ++s) {
        const float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const float sx = std::sin(phi), cz = std::cos(phi);
        AddVertex(m, {radius * sx, y, radius * cz}, n, {0.5f + 0.5f * sx, 0.5f + 0.5f * cz});
    }
    for (int s = 0; s < segments; ++s) {
        AddTriangle(m, centre, ring + static_cast<uint32_t>(s), ring + static_cast<uint32_t>(s) + 1,
                    n);
    }
}

// A flat-shaded triangle with its own three vertices (gems).
void AddFacet(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 outward, float uvScale) {
    // The normal is flipped together with the corner order, so that the stored normal and the
    // winding agree. No vertex is shared with a neighbouring facet, which keeps the edges between
    // facets sharp.
    Vec3 n = Normalized(glm::cross(b - a, c - a));
    if (glm::dot(n, outward) < 0) {
        std::swap(b, c);
        n = -n;
    }
    auto uv = [&](Vec3 p) { return Vec2{0.5f + p.x * uvScale, 0.5f + p.z * uvScale}; };
    const uint32_t i = AddVertex(m, a, n, uv(a));
    AddVertex(m, b, n, uv(b));
    AddVertex(m, c, n, uv(c));
    m.indices.insert(m.indices.end(), {i, i + 1, i + 2});
}

void Finish(Mesh& m, const char* name) {
    m.name = name;
    m.RecalculateBounds();
}

// A mesh that is a profile revolved and nothing else.
Mesh LatheMesh(const std::vector<ProfilePoint>& profile, int segments, const char* name) {
    Mesh m;
    AddLathe(m, profile, segments);
    Finish(m, name);
    return m;
}

}  // namespace

void Bounds::Encapsulate(Vec3 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
}

void Bounds::Encapsulate(const Bounds& b) {
    // An empty box has no corners to take in, so it must not widen this one.
    if (b.Empty()) return;
    Encapsulate(b.min);
    Encapsulate(b.max);
}

// Encloses the eight transformed corners, with the bits of i picking max or min per axis: i = 5 is
// max x, min y, max z. The result is aligned to the axes again and can be larger than the turned
// box: a unit cube turned 45 degrees about y becomes about 1.414 wide in x and z.
Bounds Bounds::Transformed(const Mat4& m) const {
    Bounds out;
    if (Empty()) return out;
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner{(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
        out.Encapsulate(Vec3(m * Vec4(corner, 1)));
    }
    return out;
}

// Nothing is range-checked here: i must be below a third of the index count, and the indices must
// refer to existing positions, which Problem() verifies.
std::array<Vec3, 3> Mesh::Triangle(size_t i) const {
    return {positions[indices[3 * i]], positions[indices[3 * i + 1]], positions[indices[3 * i + 2]]};
}

// A mesh without a sub-mesh list acts as if slot 0 covered all its indices. Any other slot outside
// the list yields a default SubMesh instead of failing.
SubMesh Mesh::SubMeshAt(int slot) const {
    if (subMeshes.empty()) {
        return slot == 0 ? SubMesh{0, static_cast<uint32_t>(indices.size())} : SubMesh{};
    }
    if (slot < 0 || slot >= static_cast<int>(subMeshes.size())) return {};
    return subMeshes[static_cast<size_t>(slot)];
}

void Mesh::RecalculateBounds() {
    bounds = Bounds{};
    for (const Vec3& p : positions) bounds.Encapsulate(p);
}

// Sums the face normals at each vertex and normalizes at the end. Triangles that share a vertex
// are therefore shaded smoothly, while vertices duplicated at an edge keep it hard. Triangles with
// an index out of range are skipped, as is an incomplete one at the end.
void Mesh::RecalculateNormals() {
    normals.assign(positions.size(), Vec3{0});
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // The cross product's length is twice the area: larger triangles weigh more.
        const Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vec3& n : normals) n = Normalized(n);
}

// Adds the other mesh's vertices moved by m, with its sub-meshes as new slots after the existing
// ones. `other` must be a different mesh, since its lists are read while these grow.
void Mesh::Append(const Mesh& other, const Mat4& m) {
    const auto base = static_cast<uint32_t>(positions.size());
    // Keep the attribute lists parallel even when one side lacks normals or uvs.
    normals.resize(positions.size(), kUp);
    uvs.resize(positions.size(), Vec2{0});
    // Indices that were covered only implicitly become slot 0 before new slots are added;
    // otherwise slot 0 would mean the appended triangles. A mesh of 36 indices that takes in a
    // sub-mesh of 12 ends with {0, 36} and {36, 12}.
    if (subMeshes.empty() && !indices.empty()) {
        subMeshes.push_back({0, static_cast<uint32_t>(indices.size())});
    }
    // The inverse transpose keeps normals perpendicular under uneven scale. Stretching x by 2
    // turns the surface direction (1, -1, 0) into (2, -1, 0) and the normal (1, 1, 0) into (0.5,
    // 1, 0), still at right angles.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
    for (size_t i = 0; i < other.positions.size(); ++i) {
        positions.push_back(Vec3(m * Vec4(other.positions[i], 1)));
        normals.push_back(i < other.normals.size() ? Normalized(normalMatrix * other.normals[i]) : kUp);
        uvs.push_back(i < other.uvs.size() ? other.uvs[i] : Vec2{0});
    }
    for (int s = 0; s < other.SubMeshCount(); ++s) {
        const SubMesh sub = other.SubMeshAt(s);
        const auto first = static_cast<uint32_t>(indices.size());
        // Stops at the end of the other mesh's indices, so a range reaching past them is cut
        // short; the slot stored below counts what was really copied.
        for (uint32_t k = 0; k < sub.indexCount && sub.firstIndex + k < other.indices.size(); ++k) {
            indices.push_back(base + other.indices[sub.firstIndex + k]);
        }
        subMeshes.push_back({first, static_cast<uint32_t>(indices.size()) - first});
    }
    RecalculateBounds();
}

// Describes the first failed check, or returns an empty text when all pass. Normals and uvs may be
// absent, but when present they need one entry per position.
std::string Mesh::Problem() const {
    if (!normals.empty() && normals.size() != positions.size()) {
        return "normal count " + std::to_string(normals.size()) + " differs from position count " +
               std::to_string(positions.size());
    }
    if (!uvs.empty() && uvs.size() != positions.size()) {
        return "uv count " + std::to_string(uvs.size()) + " differs from position count " +
               std::to_string(positions.size());
    }
    if (indices.size() % 3 != 0) {
        return "index count " + std::to_string(indices.size()) + " is not a multiple of 3";
    }
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] >= positions.size()) {
            return "index " + std::to_string(i) + " (" + std::to_string(indices[i]) +
                   ") is past the last position " + std::to_string(positions.size());
        }
    }
    for (size_t s = 0; s < subMeshes.size(); ++s) {
        const SubMesh& sub = subMeshes[s];
        // The sum is taken in 64 bits because it could wrap in 32: 4294967295 + 3 would become 2
        // and pass as inside the list.
        if (static_cast<uint64_t>(sub.firstIndex) + sub.indexCount > indices.size() ||
            sub.indexCount % 3 != 0) {
            return "sub-mesh " + std::to_string(s) + " lies outside the indices";
        }
    }
    for (size_t i = 0; i < positions.size(); ++i) {
        if (!Finite(positions[i]) || (i < normals.size() && !Finite(normals[i]))) {
            return "vertex " + std::to_string(i) + " is not finite";
        }
    }
    return {};
}

// Each face gets four vertices of its own, 24 in all, so that normals and uvs do not blend across
// edges. A negative size gives the same box as a positive one.
Mesh MakeBox(Vec3 size) {
    Mesh m;
    const Vec3 h = glm::abs(size) * 0.5f;
    // Each face: its normal and two axes spanning it.
    const Vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& f : faces) {
        const Vec3 n = f[0], u = f[1], v = f[2];
        const auto first = static_cast<uint32_t>(m.positions.size());
        for (int c = 0; c < 4; ++c) {
            const float su = (c == 1 || c == 2) ? 1.f : -1.f;
            const float sv = (c >= 2) ? 1.f : -1.f;
            // n, u and v lie along three different axes, so the product with h scales each by its
            // own half extent. For size (2, 4, 6), corner 2 of the first face is (1, 1, -1) * (1,
            // 2, 3) = (1, 2, -3).
            AddVertex(m, (n + u * su + v * sv) * h, n, {su * 0.5f + 0.5f, sv * 0.5f + 0.5f});
        }
        AddTriangle(m, first, first + 1, first + 2, n);
        AddTriangle(m, first, first + 2, first + 3, n);
    }
    Finish(m, "box");
    return m;
}

// `rings` counts the steps from pole to pole, so there are rings + 1 rows: 8 segments and 4 rings
// make 5 rows of 9 vertices. Fewer than 3 segments or 2 rings would enclose no volume.
Mesh MakeSphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    std::vector<ProfilePoint> profile;
    AddArc(profile, radius, 0, 0, kPi, rings);
    return LatheMesh(profile, segments, "sphere");
}

Mesh MakeCylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    Mesh m;
    AddLathe(m, {{radius, h, {1, 0}}, {radius, -h, {1, 0}}}, segments);
    AddDisc(m, radius, h, 1, segments);
    AddDisc(m, radius, -h, -1, segments);
    Finish(m, "cylinder");
    return m;
}

Mesh MakeCapsule(float radius, float height, int segments, int ringsPerCap) {
    segments = std::max(segments, 3);
    ringsPerCap = std::max(ringsPerCap, 2);
    // Half the distance between the cap centres, as `height` includes the caps: height 2 and
    // radius 0.5 give 0.5, with the top at 1. A height below twice the radius gives 0, a sphere.
    // Both arcs include the rim, and the quads between those two rows form the straight side.
    const float straight = std::max(height * 0.5f - radius, 0.0f);
    std::vector<ProfilePoint> profile;
    AddArc(profile, radius, straight, 0, 0.5f * kPi, ringsPerCap);     // the top cap
    AddArc(profile, radius, -straight, 0.5f * kPi, kPi, ringsPerCap);  // the bottom cap
    return LatheMesh(profile, segments, "capsule");
}

Mesh MakeCone(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    // The side runs along (radius, -height) in the profile plane, and (height, radius) is
    // perpendicular to it. Radius 3 and height 4 give the normal (0.8, 0.6).
    const Vec2 slope = glm::normalize(Vec2{height, radius});
    Mesh m;
    AddLathe(m, {{0, h, slope}, {radius, -h, slope}}, segments);
    AddDisc(m, radius, -h, -1, segments);
    Finish(m, "cone");
    return m;
}

// Makes four facets per step around y: a slice of the table, two crown facets and one pavilion
// facet down to the culet. The girdle lies at y = 0, and 8 facets give 32 triangles with 96
// vertices.
Mesh MakeGem(float radius, float crownHeight, float pavilionDepth, int facets, float tableRatio) {
    facets = std::max(facets, 3);
    tableRatio = std::clamp(tableRatio, 0.05f, 0.95f);
    const float step = 2 * kPi / static_cast<float>(facets);
    // i may be -1 or `facets`, since the angle simply wraps around the circle.
    auto ring = [&](float r, float y, float offset, int i) {
        const float a = step * (static_cast<float>(i) + offset);
        return Vec3{r * std::sin(a), y, r * std::cos(a)};
    };
    const float uvScale = 0.5f / std::max(radius, 1e-6f);
    const Vec3 tableCentre{0, crownHeight, 0};
    const Vec3 culet{0, -pavilionDepth, 0};
    Mesh m;
    for (int i = 0; i < facets; ++i) {
        const Vec3 g0 = ring(radius, 0, 0, i), g1 = ring(radius, 0, 0, i + 1);
        // Table corners sit between girdle corners, so the crown alternates up and down facets.
        const Vec3 t0 = ring(radius * tableRatio, crownHeight, 0.5f, i);
        const Vec3 tPrev = ring(radius * tableRatio, crownHeight, 0.5f, i - 1);
        // This and the other outward directions are rough: AddFacet uses them only to choose a
        // side and takes the normal from the corners.
        const Vec3 outward = Normalized(g0 + g1) + Vec3{0, 0.5f, 0};
        AddFacet(m, tableCentre, tPrev, t0, kUp, uvScale);
        AddFacet(m, g0, g1, t0, outward, uvScale);
        AddFacet(m, tPrev, t0, g0, Normalized(g0) + Vec3{0, 1, 0}, uvScale);
        AddFacet(m, g0, g1, culet, Normalized(g0 + g1) - Vec3{0, 0.5f, 0}, uvScale);
    }
    Finish(m, "gem");
    return m;
}

Mesh MakeRoundedBox(Vec3 size, float radius, int cornerSegments) {
    const Vec3 e = glm::abs(size) * 0.5f;
    // A radius above half the shortest side would make the inner box negative, so it is limited to
    // that; at the limit the inner box is flat along that axis.
    radius = std::min(radius, std::min(e.x, std::min(e.y, e.z)));
    if (radius <= 1e-6f) {
        Mesh box = MakeBox(size);
        box.name = "rounded box";
        return box;
    }
    cornerSegments = std::max(cornerSegments, 1);
    const Vec3 inner = e - Vec3{radius};
    // Grid coordinates along one axis: the rounded band is split at equal angles (tan spacing
    // gives equal angles once the point is pushed out onto the rounding).
    auto coords = [&](float in) {
        // The outermost offset is radius * tan(45 degrees), which lands on the face's edge. Half
        // extent 1, radius 0.25 and 2 segments give -1, -0.854, -0.75, 0.75, 0.854 and 1.
        std::vector<float> c;
        for (int k = cornerSegments; k >= 1; --k) {
            c.push_back(-in - radius * std::tan(0.25f * kPi * static_cast<float>(k) /
                                                 static_cast<float>(cornerSegments)));
        }
        c.push_back(-in);
        // Without a flat part both ends coincide, and a second copy would only add a strip without
        // area.
        if (in > 1e-6f) c.push_back(in);
        for (int k = 1; k <= cornerSegments; ++k) {
            c.push_back(in + radius * std::tan(0.25f * kPi * static_cast<float>(k) /
                                                static_cast<float>(cornerSegments)));
        }
        return c;
    };
    const std::vector<float> axisCoords[3] = {coords(inner.x), coords(inner.y), coords(inner.z)};
    Mesh m;
    for (int axis = 0; axis < 3; ++axis) {
        const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
        const std::vector<float>& cu = axisCoords[ua];
        const std::vector<float>& cv = axisCoords[va];
        for (float sign : {1.f, -1.f}) {
            const auto first = static_cast<uint32_t>(m.positions.size());
            for (size_t j = 0; j < cv.size(); ++j) {
                for (size_t i = 0; i < cu.size(); ++i) {
                    Vec3 p{0};
                    p[axis] = sign * e[axis];
                    p[ua] = cu[i];
                    p[va] = cv[j];
                    // q is the nearest point of the inner box, and the vertex is placed `radius`
                    // away from it towards p. Over the flat part this leaves p where it was; with
                    // half extent 1 and radius 0.25 the corner (1, 1, 1) is drawn in to about
                    // 0.894 on each axis.
                    const Vec3 q = glm::clamp(p, -inner, inner);
                    const Vec3 n = Normalized(p - q);
                    const Vec2 uv{(q[ua] + n[ua] * radius) / (2 * e[ua]) + 0.5f,
                                  (q[va] + n[va] * radius) / (2 * e[va]) + 0.5f};
                    AddVertex(m, q + n * radius, n, uv);
                }
            }
            const auto w = static_cast<uint32_t>(cu.size());
            for (uint32_t j = 0; j + 1 < cv.size(); ++j) {
                for (uint32_t i = 0; i + 1 < w; ++i) {
                    const uint32_t a = first + j * w + i, b = a + 1, c = a + w, d = c + 1;
                    // The faces for both signs use the same grid order, so the summed normals are
                    // what makes AddTriangle wind the opposite face the other way.
                    const Vec3 out = m.normals[a] + m.normals[b] + m.normals[c] + m.normals[d];
                    AddTriangle(m, a, b, d, out);
                    AddTriangle(m, a, d, c, out);
                }
            }
        }
    }
    Finish(m, "rounded box");
    return m;
}

}  // namespace lootline
