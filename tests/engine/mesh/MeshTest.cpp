#include "engine/mesh/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <tuple>

namespace lootline {
namespace {

constexpr float kPi = 3.14159265358979f;

struct PrimitiveCase {
    const char* name;
    std::function<Mesh()> make;
    Vec3 size;     // expected bounds
    float volume;  // expected enclosed volume
    float volumeTolerance;  // relative: tessellation makes round shapes a little smaller
};

std::vector<PrimitiveCase> Primitives() {
    const float r = 0.5f;  // the round primitives' radius
    return {
        {"box", [] { return MakeBox({2, 1, 3}); }, {2, 1, 3}, 6.0f, 1e-4f},
        {"sphere", [] { return MakeSphere(0.5f, 48, 32); }, {1, 1, 1}, 4.f / 3 * kPi * r * r * r, 0.02f},
        {"cylinder", [] { return MakeCylinder(0.5f, 2, 48); }, {1, 2, 1}, kPi * r * r * 2, 0.01f},
        {"capsule", [] { return MakeCapsule(0.5f, 2, 48, 12); }, {1, 2, 1},
         kPi * r * r * 1 + 4.f / 3 * kPi * r * r * r, 0.02f},
        {"cone", [] { return MakeCone(0.5f, 1, 48); }, {1, 1, 1}, kPi * r * r / 3, 0.01f},
        // An octagonal gem: girdle radius 0.5 at y 0; crown to 0.2, pavilion to -0.45.
        {"gem", [] { return MakeGem(0.5f, 0.2f, 0.45f, 8, 0.55f); }, {1, 0.65f, 1}, -1, 0},
        // A rounded box is its inner box grown by a sphere: abc + 2r(ab+bc+ca) + pi r^2 (a+b+c)
        // + 4/3 pi r^3, with inner sides 1.5, 0.5, 0.5 and r 0.25.
        {"rounded box", [] { return MakeRoundedBox({2, 1, 1}, 0.25f, 8); }, {2, 1, 1},
         0.375f + 0.5f * 1.75f + kPi * 0.0625f * 2.5f + 4.f / 3 * kPi * 0.015625f, 0.01f},
    };
}

// Divergence theorem: the sum of signed tetrahedra from the origin. Positive for outward winding.
float SignedVolume(const Mesh& m) {
    double v = 0;
    for (size_t t = 0; t < m.TriangleCount(); ++t) {
        const auto tri = m.Triangle(t);
        v += glm::dot(tri[0], glm::cross(tri[1], tri[2])) / 6.0;
    }
    return static_cast<float>(v);
}

TEST(MeshPrimitives, AreSoundClosedAndWoundOutward) {
    for (const PrimitiveCase& c : Primitives()) {
        SCOPED_TRACE(c.name);
        const Mesh m = c.make();
        EXPECT_EQ(m.Problem(), "");
        ASSERT_GT(m.TriangleCount(), 0u);
        EXPECT_EQ(m.normals.size(), m.positions.size());
        EXPECT_EQ(m.uvs.size(), m.positions.size());

        // Every triangle faces the way its vertex normals say, and has area.
        for (size_t t = 0; t < m.TriangleCount(); ++t) {
            const auto tri = m.Triangle(t);
            const Vec3 face = glm::cross(tri[1] - tri[0], tri[2] - tri[0]);
            ASSERT_GT(glm::length(face), 1e-7f) << "triangle " << t;
            const Vec3 vn = m.normals[m.indices[3 * t]] + m.normals[m.indices[3 * t + 1]] +
                            m.normals[m.indices[3 * t + 2]];
            ASSERT_GT(glm::dot(face, vn), 0) << "triangle " << t << " faces inward";
        }
        for (const Vec3& n : m.normals) ASSERT_NEAR(glm::length(n), 1, 1e-4f);

        // Watertight: each edge, with positions welded, is used once in each direction.
        auto key = [](Vec3 p) {
            return std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
        };
        std::map<std::pair<decltype(key(Vec3{})), decltype(key(Vec3{}))>, int> edges;
        for (size_t t = 0; t < m.TriangleCount(); ++t) {
            const auto tri = m.Triangle(t);
            for (int e = 0; e < 3; ++e) edges[{key(tri[e]), key(tri[(e + 1) % 3])}]++;
        }
        for (const auto& [edge, count] : edges) {
            const auto reverse = edges.find({edge.second, edge.first});
            ASSERT_TRUE(reverse != edges.end()) << "open edge";
            ASSERT_EQ(count, reverse->second) << "edge used unevenly";
        }

        EXPECT_NEAR(m.bounds.Size().x, c.size.x, 1e-4f);
        EXPECT_NEAR(m.bounds.Size().y, c.size.y, 1e-4f);
        EXPECT_NEAR(m.bounds.Size().z, c.size.z, 1e-4f);
        const float volume = SignedVolume(m);
        EXPECT_GT(volume, 0);
        if (c.volume > 0) {
            EXPECT_NEAR(volume, c.volume, c.volume * c.volumeTolerance);
        }
    }
}

TEST(MeshPrimitives, DegenerateParametersStillGiveSoundMeshes) {
    EXPECT_EQ(MakeSphere(1, 1, 1).Problem(), "");
    EXPECT_GT(MakeSphere(1, 1, 1).TriangleCount(), 0u);
    EXPECT_EQ(MakeCylinder(1, 1, 0).Problem(), "");
    // A capsule shorter than its diameter is a sphere.
    const Mesh capsule = MakeCapsule(0.5f, 0.2f);
    EXPECT_EQ(capsule.Problem(), "");
    EXPECT_NEAR(capsule.bounds.Size().y, 1, 1e-4f);
    // Rounding larger than the box is clamped; no rounding is a plain box.
    const Mesh fat = MakeRoundedBox({1, 1, 1}, 5, 4);
    EXPECT_EQ(fat.Problem(), "");
    EXPECT_NEAR(fat.bounds.Size().x, 1, 1e-4f);
    EXPECT_EQ(MakeRoundedBox({1, 2, 3}, 0).TriangleCount(), 12u);
}

TEST(MeshAppend, KeepsEachPartAsASubMeshAndTransformsIt) {
    Mesh merged;
    merged.Append(MakeBox());
    const Mat4 shifted = glm::translate(Mat4(1.0f), Vec3{10, 0, 0}) *
                         glm::scale(Mat4(1.0f), Vec3{2, 1, 1});
    merged.Append(MakeBox(), shifted);
    EXPECT_EQ(merged.Problem(), "");
    ASSERT_EQ(merged.SubMeshCount(), 2);
    EXPECT_EQ(merged.SubMeshAt(0), (SubMesh{0, 36}));
    EXPECT_EQ(merged.SubMeshAt(1), (SubMesh{36, 36}));
    EXPECT_EQ(merged.SubMeshAt(2), SubMesh{});
    EXPECT_NEAR(merged.bounds.max.x, 11, 1e-5f);
    EXPECT_NEAR(merged.bounds.min.x, -0.5f, 1e-5f);
    // The second part's indices point at its own vertices.
    for (uint32_t i = 36; i < 72; ++i) EXPECT_GE(merged.indices[i], 24u);
    // Normals stay unit length under the non-uniform scale.
    for (const Vec3& n : merged.normals) EXPECT_NEAR(glm::length(n), 1, 1e-5f);
}

TEST(MeshAppend, FillsMissingAttributesSoListsStayParallel) {
    Mesh bare;
    bare.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    bare.indices = {0, 1, 2};
    Mesh merged = MakeBox();
    merged.Append(bare);
    EXPECT_EQ(merged.Problem(), "");
    EXPECT_EQ(merged.normals.size(), merged.positions.size());
    EXPECT_EQ(merged.uvs.size(), merged.positions.size());
}

TEST(MeshProblem, NamesWhatIsWrong) {
    struct Case {
        const char* what;
        std::function<void(Mesh&)> spoil;
        const char* expected;
    };
    const Case cases[] = {
        {"index past the end", [](Mesh& m) { m.indices[5] = 999; }, "past the last position"},
        {"loose index", [](Mesh& m) { m.indices.push_back(0); }, "not a multiple of 3"},
        {"short normals", [](Mesh& m) { m.normals.pop_back(); }, "normal count"},
        {"short uvs", [](Mesh& m) { m.uvs.pop_back(); }, "uv count"},
        {"NaN position", [](Mesh& m) { m.positions[3].y = std::nanf(""); }, "not finite"},
        {"sub-mesh too long", [](Mesh& m) { m.subMeshes = {{30, 9}}; }, "outside the indices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mesh m = MakeBox();
        c.spoil(m);
        EXPECT_NE(m.Problem().find(c.expected), std::string::npos) << m.Problem();
    }
}

TEST(MeshNormals, RecalculatedNormalsFollowWindingAndArea) {
    // Two triangles sharing vertex 0: one large facing +z, one small facing +x.
    Mesh m;
    m.positions = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, -1}, {0, 1, 0}};
    m.indices = {0, 1, 2, 0, 3, 4};
    m.RecalculateNormals();
    EXPECT_NEAR(m.normals[1].z, 1, 1e-5f);
    EXPECT_NEAR(m.normals[3].x, 1, 1e-5f);
    // The shared vertex leans towards the larger triangle.
    EXPECT_GT(m.normals[0].z, m.normals[0].x);
    EXPECT_NEAR(glm::length(m.normals[0]), 1, 1e-5f);
}

TEST(MeshBounds, TransformedBoundsContainEveryRotatedCorner) {
    Bounds b;
    EXPECT_TRUE(b.Empty());
    EXPECT_TRUE(b.Transformed(Mat4(1.0f)).Empty());
    b.Encapsulate(Vec3{-1, -1, -1});
    b.Encapsulate(Vec3{1, 1, 1});
    const Mat4 turned = glm::mat4_cast(QuatFromEuler({0, 45, 0}));
    const Bounds t = b.Transformed(turned);
    EXPECT_NEAR(t.max.x, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(t.max.y, 1, 1e-5f);
}

}  // namespace
}  // namespace lootline
