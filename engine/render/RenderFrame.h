// What one camera draws in one frame, gathered from the scene on the CPU (FrameBuilder.h) and
// handed to the GL renderer. Plain data: tests and benchmarks build and read it headless.
//
// Material pointers are valid while the frame is drawn: the scene's renderers keep them alive.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/CameraMath.h"
#include "engine/render/Font.h"
#include "engine/render/LineGeometry.h"
#include "engine/render/Material.h"
#include "engine/mesh/Mesh.h"

namespace lootline {

struct RenderTexture;

// The scene's light: one directional light, the ambient trilight and the shadow colour.
struct Lighting {
    Vec3 lightDirection = Normalized({-0.4f, -1.0f, 0.3f});  // the way the light travels
    Color lightColor{1, 0.96f, 0.9f, 1};
    float lightIntensity = 0.65f;
    Color ambientSky{0.55f, 0.58f, 0.66f, 1};
    Color ambientEquator{0.38f, 0.38f, 0.42f, 1};
    Color ambientGround{0.22f, 0.2f, 0.2f, 1};
    // Multiplies what lies in shadow (subtractive shadows): white shows no shadow.
    Color shadowColor{0.42f, 0.48f, 0.63f, 1};
    bool shadows = true;
    float shadowPlaneHeight = 0;  // world y of the floor that shadows fall onto
    friend bool operator==(const Lighting&, const Lighting&) = default;
};

struct MeshDraw {
    std::shared_ptr<const Mesh> mesh;
    int subMesh = 0;
    const Material* material = nullptr;
    Mat4 model{1.0f};
    float distance = 0;        // from the camera, for ordering transparent surfaces
    bool castsShadow = true;   // the whole mesh: set on one of a renderer's draws
    bool throughWalls = false;  // also drawn as a silhouette where something hides it
    uint32_t listed = 0;        // its place in `opaque` before Sort() (shadows keep that order)
};

// A run of line triangles drawn with one material.
struct LineDraw {
    const Material* material = nullptr;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

struct TextVertex {
    Vec3 position{0};
    Vec2 uv{0};
    Color color;
};

// Glyph quads (four vertices each, from `firstQuad`) drawn from one font's atlas.
struct TextDraw {
    std::shared_ptr<const Font> font;
    uint32_t firstQuad = 0;
    uint32_t quadCount = 0;
};

struct RenderView {
    CameraPose pose;
    Color clearColor{0.18f, 0.2f, 0.26f, 1};
    bool clearColorBuffer = true;
    std::shared_ptr<RenderTexture> target;  // null: the screen
};

struct RenderFrame {
    RenderView view;
    Lighting lighting;
    std::vector<MeshDraw> opaque;       // in batch order after Sort()
    std::vector<MeshDraw> transparent;  // far to near after Sort()
    std::vector<LineVertex> lineVertices;
    std::vector<uint32_t> lineIndices;
    std::vector<LineDraw> lines;        // opaque first, then transparent ones
    std::vector<TextVertex> textVertices;
    std::vector<TextDraw> texts;

    // Empties the lists, keeping their memory for the next frame.
    void Clear();
    // Opaque draws grouped by material, mesh and sub-mesh, so that equal neighbours become one
    // instanced draw, near to far inside each group and the groups near to far (what is drawn
    // first hides what lies behind it from the pixel shader); transparent draws far to near.
    void Sort();
    // Draws that the GL side turns into one draw call each (before shadows and silhouettes).
    int BatchCount() const;

private:
    // Sort()'s scratch, kept for its memory.
    struct SortKey {
        bool throughWalls;
        const Material* material;
        const Mesh* mesh;
        int subMesh;
        float distance;  // near first inside a batch too: its instances are drawn in order
        uint32_t index;  // into `opaque`
    };
    struct SortRun {
        uint32_t first, count;  // into keys_
        bool throughWalls;
        float nearest;
    };
    std::vector<SortKey> keys_;
    std::vector<SortRun> runs_;
    std::vector<MeshDraw> sorted_;
};

// Opaque draws i and j share a batch (same material, mesh and sub-mesh).
inline bool SameBatch(const MeshDraw& a, const MeshDraw& b) {
    return a.material == b.material && a.mesh == b.mesh && a.subMesh == b.subMesh &&
           a.throughWalls == b.throughWalls;
}

}  // namespace lootline
