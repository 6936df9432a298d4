// Every mesh file the game ships (assets/art) loads through our glTF loader with the material
// slots its templates fill and the size and placement its templates expect: feet on the floor,
// fronts towards +z or -z as each model says, hinges and arm ends where the clips and the arm
// segment turn and stretch them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "engine/mesh/MeshFile.h"

namespace lootline {
namespace {

std::string AssetsRoot() {
    const char* assets = std::getenv("LOOTLINE_ASSETS");
    return assets ? assets : LOOTLINE_SOURCE_DIR "/assets";
}

struct Shipped {
    const char* file;  // below assets/art
    int slots;
    Vec3 min, max;     // expected bounds in the game's axes [m], within `tolerance`
    float tolerance;
    bool convex = false;  // one convex solid: every face must point away from its centre
};

// Sizes are those of the boxes the models replace, or of the models' own design (tools/art).
const Shipped kShipped[] = {
    // The thief faces +z with the sack on its back (-z) and its feet at y = 0; the left arm (-x)
    // is part of the body, the right one a file of its own hanging from its shoulder.
    {"thief-body.glb", 6, {-0.58, 0, -0.63}, {0.36, 2.34, 0.33}, 0.06},
    {"thief-arm.glb", 2, {-0.13, -0.65, -0.13}, {0.13, 0.11, 0.13}, 0.03},
    // A right hand, palm down, fingers along +z: the thumb is on its left (-x).
    {"hand.glb", 2, {-0.39, -0.26, -0.39}, {0.24, 0.26, 0.56}, 0.05},
    // The segment stretches along z from its start, 1 m at scale 1.
    {"arm-segment.glb", 2, {-0.158, -0.158, 0}, {0.158, 0.158, 1}, 0.01},
    {"arm-joint.glb", 1, {-0.165, -0.165, -0.165}, {0.165, 0.165, 0.165}, 0.01, true},
    // The safe is open at its front (-z); the door turns about its left edge at its origin.
    {"safe-body.glb", 3, {-1.02, 0, -0.52}, {1.02, 2.2, 1.0}, 0.03},
    {"safe-door.glb", 2, {0.02, -0.98, -0.23}, {1.88, 0.98, 0}, 0.03},
    {"safe-wheel.glb", 2, {-0.275, -0.275, -0.06}, {0.275, 0.275, 0.035}, 0.02},
    {"money.glb", 3, {-0.3, -0.12, -0.2}, {0.3, 0.13, 0.2}, 0.05},
    {"clock.glb", 3, {-0.22, -0.22, -0.08}, {0.22, 0.385, 0.05}, 0.02},
    {"brilliant.glb", 1, {-0.25, -0.26, -0.238}, {0.25, 0.11, 0.238}, 0.01, true},
    // The officer's body object stands 0.9 above the feet.
    {"officer-body.glb", 5, {-0.58, -0.9, -0.35}, {0.35, 1.41, 0.33}, 0.05},
    {"officer-arm.glb", 2, {-0.13, -0.79, -0.13}, {0.13, 0.13, 0.13}, 0.02},
    {"handcuffs.glb", 2, {-0.43, 0.04, -0.04}, {0.43, 0.46, 0.04}, 0.02},
    {"wall.glb", 1, {-0.15, -0.75, -28}, {0.15, 0.75, 28}, 0.005},
    {"obstacle.glb", 1, {-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}, 0.005},
    {"floor.glb", 1, {-3, -0.05, -28}, {3, 0.05, 28}, 0.005, true},
    {"safe-floor.glb", 1, {-3, -0.05, -2}, {3, 0.05, 2}, 0.005},
    {"final-wall-1.glb", 1, {-3.6, 0, -0.23}, {3.6, 2.96, 0.225}, 0.02},
    {"final-wall-2.glb", 1, {-0.4, 0, -0.4}, {0.4, 3, 0.4}, 0.02},
    {"final-wall-3.glb", 1, {-0.2, 0, -2.07}, {0.2, 3, 2.05}, 0.02},
    {"smoke.glb", 1, {-0.54, 0, -0.5}, {0.57, 0.87, 0.47}, 0.05},
    {"flower-1.glb", 4, {-0.36, 0, -0.36}, {0.36, 1.06, 0.36}, 0.06},
    {"flower-2.glb", 5, {-0.28, 0, -0.28}, {0.28, 1.3, 0.28}, 0.06},
    {"db-1.glb", 3, {-0.8, 0, -0.28}, {0.8, 0.95, 0.3}, 0.02},
    {"db-2.glb", 3, {-0.7, 0, -0.2}, {0.7, 1.3, 0.2}, 0.02},
    {"db-3.glb", 3, {-0.31, 0, -0.31}, {0.31, 1.62, 0.31}, 0.02},
};

// Six times the volume the triangles enclose, signed by their winding: every part of every model
// is a closed solid, so a model whose faces point outwards has the sign a built-in box has.
double SignedVolume(const Mesh& m) {
    double v = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vec3& a = m.positions[m.indices[i]];
        const Vec3& b = m.positions[m.indices[i + 1]];
        const Vec3& c = m.positions[m.indices[i + 2]];
        v += glm::dot(glm::dvec3(a), glm::cross(glm::dvec3(b), glm::dvec3(c)));
    }
    return v;
}

// Faces of a convex solid whose winding turns them towards its centre (drawn from inside).
int FacesTurnedIn(const Mesh& m, double outwards) {
    const glm::dvec3 centre = (glm::dvec3(m.bounds.min) + glm::dvec3(m.bounds.max)) * 0.5;
    int in = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const glm::dvec3 a(m.positions[m.indices[i]]), b(m.positions[m.indices[i + 1]]), c(m.positions[m.indices[i + 2]]);
        if (glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0 - centre) * outwards <= 0) ++in;
    }
    return in;
}

void ExpectNear(const Vec3& got, const Vec3& want, float tolerance, const char* what) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(got[i], want[i], tolerance) << what << " " << "xyz"[i];
    }
}

TEST(ShippedMeshFiles, LoadWithTheirSlotsSizesAndPlacement) {
    const double outwards = SignedVolume(MakeBox(Vec3{1})) > 0 ? 1 : -1;
    for (const Shipped& s : kShipped) {
        SCOPED_TRACE(s.file);
        auto mesh = LoadMeshFile(AssetsRoot(), std::string("art/") + s.file);
        ASSERT_TRUE(mesh) << mesh.Error().Message();
        const Mesh& m = **mesh;
        ASSERT_EQ(m.SubMeshCount(), s.slots);
        for (int slot = 0; slot < s.slots; ++slot) EXPECT_GT(m.SubMeshAt(slot).indexCount, 0u) << "slot " << slot;
        EXPECT_GT(SignedVolume(m) * outwards, 0) << "faces point inwards";
        if (s.convex) {
            EXPECT_EQ(FacesTurnedIn(m, outwards), 0);
        }
        ExpectNear(m.bounds.min, s.min, s.tolerance, "min");
        ExpectNear(m.bounds.max, s.max, s.tolerance, "max");
    }
}

TEST(ShippedMeshFiles, EveryFileInTheArtFolderIsListed) {
    std::set<std::string> listed;
    for (const Shipped& s : kShipped) listed.insert(s.file);
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(AssetsRoot() + "/art")) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".glb" || ext == ".gltf") found.insert(entry.path().filename().string());
    }
    EXPECT_EQ(found, listed);
}

}  // namespace
}  // namespace lootline
