#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/nav/internal/NavBakeInput.h"

namespace lootline {

namespace {

// The library's tallest column of cells.
constexpr int kSpanMaxHeight = (1 << 13) - 1;
// The library keeps the polygon mesh's vertices in 16-bit cells: a grid longer than that along x
// or z wraps round and bakes a wrong mesh without a word.
constexpr double kMaxGridSide = 0xffff;
// 16 million cells is far past any corridor; it protects against a unit mistake (cell size in
// centimetres) eating all memory.
constexpr double kMaxGridCells = 16.0e6;
// Coordinates are floats: within 2^16 cells of the origin (across in cell sizes, up and down in
// cell heights) one is exact to 1/128 of a cell. Far beyond, the library's rasteriser cannot tell
// cells apart (from about 5e7 cells out it overruns its own buffers) and its cell indices overflow.
constexpr double kMaxCoordinateCells = 65536;

std::string CheckSettings(const NavBakeSettings& s) {
    auto bad = [](float v) { return !std::isfinite(v); };
    if (bad(s.agentRadius) || s.agentRadius < 0) return "agentRadius must be >= 0";
    if (bad(s.agentHeight) || s.agentHeight <= 0) return "agentHeight must be > 0";
    if (bad(s.maxSlope) || s.maxSlope < 0 || s.maxSlope >= 90) return "maxSlope must be in [0, 90)";
    if (bad(s.maxClimb) || s.maxClimb < 0) return "maxClimb must be >= 0";
    if (bad(s.cellSize) || s.cellSize <= 0) return "cellSize must be > 0";
    if (bad(s.cellHeight) || s.cellHeight < 0) return "cellHeight must be >= 0";
    return {};
}

std::string CheckTriangles(const std::vector<Vec3>& verts, const std::vector<uint32_t>& tris,
                           const char* what) {
    if (tris.size() % 3 != 0) return std::string(what) + " triangle indices are not a multiple of 3";
    for (uint32_t i : tris)
        if (i >= verts.size()) return std::string(what) + " triangle index out of range";
    for (const Vec3& v : verts)
        if (!Finite(v)) return std::string(what) + " vertex is not a finite number";
    return {};
}

// The eight corners of a box, world space.
void BoxCorners(const NavBox& box, Vec3 out[8]) {
    const Quat q = glm::normalize(box.rotation);
    for (int i = 0; i < 8; ++i) {
        const Vec3 local{(i & 1) ? box.halfSize.x : -box.halfSize.x,
                         (i & 2) ? box.halfSize.y : -box.halfSize.y,
                         (i & 4) ? box.halfSize.z : -box.halfSize.z};
        out[i] = box.center + q * local;
    }
}

// Convex hull of points in the ground plane (x, z), counter-clockwise; monotone chain.
std::vector<Vec2> GroundHull(std::vector<Vec2> pts) {
    std::sort(pts.begin(), pts.end(),
              [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) return pts;
    auto cross = [](Vec2 o, Vec2 a, Vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<Vec2> hull(pts.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    hull.resize(k - 1);
    return hull;
}

// A box's footprint as the library marks it: cells are tested at their centres, so the footprint
// grows by half a cell on each side (its sum with a cell's square): a cell the box touches at all
// is carved, and a wall thinner than a cell cannot slip between them. Floor whose surface lies
// between (bottom - headroom) and the top is blocked.
bool CarveOf(const NavBox& box, float cellSize, float agentHeight, NavBakeInput::Carve& out) {
    Vec3 corners[8];
    BoxCorners(box, corners);
    float minY = corners[0].y, maxY = corners[0].y;
    // Slightly under half a cell, so that a box edge lying on a cell border leaves the next cell.
    const float h = cellSize * 0.5f * 0.999f;
    std::vector<Vec2> grown;
    for (const Vec3& c : corners) {
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
        for (Vec2 d : {Vec2{-h, -h}, Vec2{h, -h}, Vec2{h, h}, Vec2{-h, h}}) grown.push_back(Vec2{c.x, c.z} + d);
    }
    const std::vector<Vec2> hull = GroundHull(grown);
    if (hull.size() < 3) return false;
    out.verts.clear();
    for (const Vec2& p : hull) out.verts.insert(out.verts.end(), {p.x, 0.0f, p.y});
    out.minY = minY - agentHeight;
    out.maxY = maxY;
    return true;
}

}  // namespace

const char* ToString(NavBakeStatus status) {
    switch (status) {
        case NavBakeStatus::Ok: return "ok";
        case NavBakeStatus::InvalidSettings: return "invalid settings";
        case NavBakeStatus::InvalidGeometry: return "invalid geometry";
        case NavBakeStatus::NothingWalkable: return "nothing walkable";
        case NavBakeStatus::TooLarge: return "too large";
        case NavBakeStatus::Failed: return "failed";
    }
    return "unknown";
}

// ---------------------------------------------------------------------------------------------
// Geometry helpers

void NavGeometry::AddWalkableMesh(const std::vector<Vec3>& vertices,
                                  const std::vector<uint32_t>& triangles, const Mat4& toWorld) {
    const uint32_t base = static_cast<uint32_t>(walkableVertices.size());
    for (const Vec3& v : vertices) walkableVertices.push_back(Vec3(toWorld * Vec4(v, 1.0f)));
    const bool mirrored = glm::determinant(Mat4(toWorld)) < 0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        // Out-of-range indices are kept as they are so that the bake reports them.
        const auto at = [&](uint32_t k) {
            return k < vertices.size() ? base + k : std::numeric_limits<uint32_t>::max();
        };
        if (mirrored) walkableTriangles.insert(walkableTriangles.end(), {at(a), at(c), at(b)});
        else walkableTriangles.insert(walkableTriangles.end(), {at(a), at(b), at(c)});
    }
}

void NavGeometry::AddWalkableBoxTop(const NavBox& box) {
    const Quat q = glm::normalize(box.rotation);
    const Vec3 h = box.halfSize;
    // Of the six faces, the one whose outward normal points most nearly up.
    const Vec3 axes[3] = {q * kRight, q * kUp, q * kForward};
    int best = 0;
    float bestY = 0, sign = 1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(axes[i].y) > std::fabs(bestY)) {
            bestY = axes[i].y;
            best = i;
        }
    }
    sign = bestY >= 0 ? 1.0f : -1.0f;
    const Vec3 n = axes[best] * sign;
    const Vec3 u = axes[(best + 1) % 3], v = axes[(best + 2) % 3];
    const float hn = best == 0 ? h.x : (best == 1 ? h.y : h.z);
    const float hu = best == 0 ? h.y : (best == 1 ? h.z : h.x);
    const float hv = best == 0 ? h.z : (best == 1 ? h.x : h.y);
    const Vec3 top = box.center + n * hn;
    const uint32_t base = static_cast<uint32_t>(walkableVertices.size());
    walkableVertices.push_back(top - u * hu - v * hv);
    walkableVertices.push_back(top + u * hu - v * hv);
    walkableVertices.push_back(top + u * hu + v * hv);
    walkableVertices.push_back(top - u * hu + v * hv);
    // Wind so that the face points up (counter-clockwise seen from above).
    const bool up = glm::dot(glm::cross(walkableVertices[base + 1] - walkableVertices[base],
                                        walkableVertices[base + 2] - walkableVertices[base]),
                             kUp) >= 0;
    if (up) walkableTriangles.insert(walkableTriangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    else walkableTriangles.insert(walkableTriangles.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

void NavGeometry::AddObstacleMesh(const std::vector<Vec3>& vertices,
                                  const std::vector<uint32_t>& triangles, const Mat4& toWorld) {
    const uint32_t base = static_cast<uint32_t>(obstacleVertices.size());
    for (const Vec3& v : vertices) obstacleVertices.push_back(Vec3(toWorld * Vec4(v, 1.0f)));
    for (uint32_t i : triangles)
        obstacleTriangles.push_back(i < vertices.size() ? base + i : std::numeric_limits<uint32_t>::max());
}

// ---------------------------------------------------------------------------------------------
// Bake input

NavBakeResult PrepareBake(const NavGeometry& geometry, const NavBakeSettings& settingsIn, NavBakeInput& in) {
    if (std::string why = CheckSettings(settingsIn); !why.empty())
        return Fail(NavBakeStatus::InvalidSettings, why);
    NavBakeSettings settings = settingsIn;
    if (settings.cellHeight <= 0) settings.cellHeight = settings.cellSize * 0.5f;

    if (std::string why = CheckTriangles(geometry.walkableVertices, geometry.walkableTriangles, "walkable");
        !why.empty())
        return Fail(NavBakeStatus::InvalidGeometry, why);
    if (std::string why = CheckTriangles(geometry.obstacleVertices, geometry.obstacleTriangles, "obstacle");
        !why.empty())
        return Fail(NavBakeStatus::InvalidGeometry, why);
    for (const NavBox& b : geometry.obstacleBoxes) {
        const Vec4 q{b.rotation.x, b.rotation.y, b.rotation.z, b.rotation.w};
        if (!Finite(b.center) || !Finite(b.halfSize) || !std::isfinite(glm::dot(q, q)) || glm::dot(q, q) < 1e-12f)
            return Fail(NavBakeStatus::InvalidGeometry, "obstacle box is not finite");
    }
    if (geometry.walkableTriangles.empty())
        return Fail(NavBakeStatus::NothingWalkable, "no walkable triangles");

    in = NavBakeInput{};
    in.settings = settings;
    const float cs = settings.cellSize, ch = settings.cellHeight;
    in.verts.reserve(geometry.walkableVertices.size() * 3);
    for (const Vec3& v : geometry.walkableVertices) in.verts.insert(in.verts.end(), {v.x, v.y, v.z});
    in.tris.assign(geometry.walkableTriangles.begin(), geometry.walkableTriangles.end());
    for (const Vec3& v : geometry.obstacleVertices) in.obstacleVerts.insert(in.obstacleVerts.end(), {v.x, v.y, v.z});
    in.obstacleTris.assign(geometry.obstacleTriangles.begin(), geometry.obstacleTriangles.end());
    // Everything the library is given lies within reach of the origin, checked before any of it
    // is added up or divided into cells.
    const double reach[3] = {kMaxCoordinateCells * cs, kMaxCoordinateCells * ch, kMaxCoordinateCells * cs};
    const auto tooFar = [&reach](const float* xyz, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (!(std::fabs(static_cast<double>(xyz[i])) <= reach[i % 3])) return true;
        return false;
    };
    const auto farFailure = [&](const char* what) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "%s lies too far from the origin: at cell size %g the bake handles %g units across and %g up or down",
                      what, static_cast<double>(cs), reach[0], reach[1]);
        return Fail(NavBakeStatus::TooLarge, text);
    };
    if (tooFar(in.verts.data(), in.verts.size())) return farFailure("a floor");
    if (tooFar(in.obstacleVerts.data(), in.obstacleVerts.size())) return farFailure("an obstacle mesh");
    for (const NavBox& box : geometry.obstacleBoxes) {
        Vec3 corners[8];
        BoxCorners(box, corners);
        for (const Vec3& c : corners) {
            const float xyz[3] = {c.x, c.y, c.z};
            if (tooFar(xyz, 3)) return farFailure("an obstacle box");
        }
    }
    for (const NavBox& box : geometry.obstacleBoxes) {
        NavBakeInput::Carve carve;
        if (CarveOf(box, cs, settings.agentHeight, carve)) in.carves.push_back(std::move(carve));
    }

    NavBakeInput& cfg = in;
    for (int axis = 0; axis < 3; ++axis) {
        cfg.bmin[axis] = cfg.bmax[axis] = in.verts[static_cast<size_t>(axis)];
        for (size_t i = static_cast<size_t>(axis); i < in.verts.size(); i += 3) {
            cfg.bmin[axis] = std::min(cfg.bmin[axis], in.verts[i]);
            cfg.bmax[axis] = std::max(cfg.bmax[axis], in.verts[i]);
        }
    }
    // Room above the highest floor for the headroom test.
    cfg.bmax[1] += settings.agentHeight + ch;
    cfg.bmin[1] -= ch;
    // A border of one cell keeps the edge of the floor an edge of the heightfield too.
    for (int axis : {0, 2}) {
        cfg.bmin[axis] -= cs;
        cfg.bmax[axis] += cs;
    }
    // The grid in 64 bits first: only a grid the library can hold is handed to it as ints.
    const double width = std::floor(static_cast<double>((cfg.bmax[0] - cfg.bmin[0]) / cs + 0.5f));
    const double height = std::floor(static_cast<double>((cfg.bmax[2] - cfg.bmin[2]) / cs + 0.5f));
    if (const double side = std::max(width, height); side > kMaxGridSide) {
        char text[160];
        std::snprintf(text, sizeof text, "the walkable area is %.0f cells long, more than the %.0f the bake handles; use a larger cell size",
                      side, kMaxGridSide);
        return Fail(NavBakeStatus::TooLarge, text);
    }
    if (width * height > kMaxGridCells || (cfg.bmax[1] - cfg.bmin[1]) / ch >= static_cast<float>(kSpanMaxHeight))
        return Fail(NavBakeStatus::TooLarge, "the walkable area is too large for this cell size");
    cfg.width = static_cast<int>(width);
    cfg.height = static_cast<int>(height);

    // The configuration in cells.
    cfg.cs = cs;
    cfg.ch = ch;
    cfg.walkableSlopeAngle = settings.maxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(settings.agentHeight / ch));
    cfg.walkableClimb = static_cast<int>(std::floor(settings.maxClimb / ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cs);
    cfg.maxSimplificationError = 1.3f;
    // Islands smaller than about a metre square are noise (slivers between obstacles).
    cfg.minRegionArea = static_cast<int>(std::ceil(1.0f / (cs * cs)));
    cfg.mergeRegionArea = static_cast<int>(std::ceil(16.0f / (cs * cs)));
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cs * 6;
    cfg.detailSampleMaxError = ch;

    NavBakeResult ok;
    ok.status = NavBakeStatus::Ok;
    return ok;
}

}  // namespace lootline
