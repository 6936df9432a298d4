// The GL renderer: draws RenderFrames (one per camera) and a ScreenFrame (the UI layer) into the
// screen, which is the window's framebuffer or, for headless runs, a framebuffer of the
// renderer's own.
//
//   auto context = GlContext::CreateHeadless(GlFlavour::Desktop33, log);
//   GlRenderer renderer(*context, {.shaderFolder = assets + "/render/shaders",
//                                  .assetRoot = assets, .offscreen = true}, log);
//   renderer.BeginScreen(540, 960);
//   renderer.Draw(frame);                  // each camera's frame, in camera order
//   renderer.SaveScreenshot("shot.png");
//
// Faults never stop the drawing: a shader that does not compile is reported naming its file and
// replaced by a magenta one; a texture that does not load is reported once and drawn as a
// magenta checker; a mesh that is not sound is reported once and drawn as a magenta box.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ScreenFrame.h"
#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/GlContext.h"

namespace lootline {

struct RendererSettings {
    // Holds lit.glsl, line.glsl and sprite.glsl; empty: render/shaders in AssetRoot().
    std::string shaderFolder;
    // Material and UI textures are named relative to it; empty: AssetRoot().
    std::string assetRoot;
    bool offscreen = false;    // draw into the renderer's own framebuffer (no window)
    // Samples per pixel of that framebuffer (4: edges smoothed as a multisampled window smooths
    // them). Held to what the context offers; 1 or less: no multisampling. Off by default: on a
    // software GL it costs 2-3 times the frame, and headless pictures are for checks.
    int samples = 1;
    // A debug view: every shaded pixel adds the same amount of light to black (additive, depth
    // test as usual), so the picture shows how often each screen pixel was shaded (dark red 1,
    // red 2, orange 4, yellow 8, white 16 or more; red counts to 4, green to 8, blue to 16).
    bool overdraw = false;
    // Counts the pixels that pass the depth and stencil tests (FrameStats::pixelsShaded): an
    // occlusion query around each frame, desktop GL only (WebGL 2 has none that counts).
    bool countPixels = false;
};

// Counted since the last BeginScreen.
struct FrameStats {
    int drawCalls = 0;
    int triangles = 0;
    int meshInstances = 0;
    // Calls that change GL state between draws, the ones a cache could not skip: programs
    // bound, fixed-function switches (blend, depth, stencil, culling, offset), vertex arrays
    // and textures bound, and uniform values set.
    int programChanges = 0;
    int stateChanges = 0;
    int bindings = 0;
    int uniformCalls = 0;
    // Pixels (not samples) that passed the depth and stencil tests, read by FinishFrame; -1: not
    // counted (see countPixels).
    int64_t pixelsShaded = -1;
    int StateChanges() const { return programChanges + stateChanges + bindings + uniformCalls; }
};

class GlRenderer {
public:
    GlRenderer(GlContext& context, RendererSettings settings, Log& log);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Starts a frame on a screen of this size in pixels; counts start again. `clear` false
    // leaves the old picture (when a camera will clear the whole screen anyway).
    void BeginScreen(int width, int height, bool clear = true);
    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    // Draws one camera's frame (into its render texture when it has one).
    void Draw(const RenderFrame& frame);

    // Screen-space drawing over everything drawn so far (the UI layer). Quads of one call share
    // one texture: an image (by asset path, empty for plain colour), a font's atlas, or a render
    // texture's picture (`opaque`: copied as it is, its alpha ignored, for a 3D picture drawn
    // into a texture and shown over the whole screen; `smoothEdges`: through the edge filter,
    // edges.glsl, which softens its stair-stepped edges in the same pass).
    void Draw(const ScreenFrame& frame);
    void DrawScreenQuads(const std::vector<ScreenQuad>& quads, const std::string& texture);
    void DrawScreenText(const std::vector<ScreenQuad>& quads, const std::shared_ptr<const Font>& font);
    void DrawScreenRenderTexture(const std::vector<ScreenQuad>& quads,
                                 const std::shared_ptr<RenderTexture>& texture, bool opaque = false,
                                 bool smoothEdges = false);

    // The screen's pixels (rows from the top), and a PNG of them (a Problem when not written in full).
    Image ReadScreen() const;
    // One pixel of the screen (x, y from the bottom-left, RGBA); waits until the frame is drawn.
    std::array<uint8_t, 4> ReadScreenPixel(int x, int y) const;
    // Samples per pixel of the screen being drawn (the window's or the renderer's own).
    int ScreenSamples() const;
    Result<void> SaveScreenshot(const std::string& path) const;

    // Waits until everything drawn since BeginScreen is on the screen (what a window's present
    // waits for), and with countPixels reads the frame's shaded pixels into Stats().
    void FinishFrame();
    const FrameStats& Stats() const { return stats_; }
    // Whether every shader compiled (false: something is drawn with the magenta fallback).
    bool ShadersOk() const { return shadersOk_; }

private:
    struct Program;
    struct GpuMesh;
    struct Target;
    struct FontTexture;
    struct StateCache;
    enum class Blend { Off, Alpha, Multiply };

    void BuildPrograms();
    void BuildProgram(Program& p, const std::string& file, const std::vector<std::string>& defines,
                      bool instanced);
    void SetFrameUniforms(const RenderFrame& frame);
    void SetMaterialUniforms(const Program& p, const Material& m);
    const Program& LitFor(const Material& m) const;
    // GL state through the cache: a call that would change nothing is not made.
    void UseProgram(const Program& p);
    void SetBlend(Blend mode);
    void SetDepth(bool test, GLenum func, bool write);
    // Enables or disables a GL capability unless `cached` (its last known state, -1: unknown) says it is so.
    void SetSwitch(int& cached, GLenum capability, bool on);
    void SetStencilTest(bool on);
    void SetCull(bool on);
    void SetPolygonOffset(bool on);
    void BindVertexArray(GLuint vao);
    void BindTexture(GLuint texture);
    GpuMesh& Upload(const std::shared_ptr<const Mesh>& mesh);
    GLuint Texture(const std::string& assetPath);
    GLuint FontAtlas(const std::shared_ptr<const Font>& font);
    Target& TargetFor(const std::shared_ptr<RenderTexture>& texture);
    void BindScreen();
    void DrawInstanced(GpuMesh& mesh, int subMesh, size_t firstInstance, size_t count);
    // `only`: every run with this program (null: each by its material).
    void DrawMeshRuns(const std::vector<MeshDraw>& draws, size_t instanceBase, const Program* only,
                      bool silhouettesOnly);
    void DrawShadows(const RenderFrame& frame);
    void DrawLines(const RenderFrame& frame, bool transparent);
    void DrawTexts(const RenderFrame& frame);
    // `filterTexel` above 0: through the edge filter, which reads the texture's pixels this far apart.
    void DrawSprites(const std::vector<ScreenQuad>& quads, GLuint texture, bool coverage, bool opaque = false,
                     Vec2 filterTexel = Vec2{0});
    void PurgeUnused();

    GlContext& context_;
    RendererSettings settings_;
    Log& log_;
    // Lit meshes by what their material uses: [textured][glossy] (a plain colour works out
    // nothing per pixel; only glossy ones pay for the highlight, only textured ones sample).
    std::unique_ptr<Program> lit_[2][2];
    std::unique_ptr<Program> shadow_, silhouette_, line_, sprite_, edges_;
    std::unique_ptr<StateCache> state_;
    GLuint frameUniforms_ = 0;  // the uniform block every 3D program shares (lights, camera)
    Mat4 viewProjection_{1.0f};  // of the frame being drawn (for the magenta stand-in)
    GLuint pixelQuery_ = 0;
    bool pixelQueryOpen_ = false;
    bool shadersOk_ = true;

    std::unordered_map<const Mesh*, std::unique_ptr<GpuMesh>> meshes_;
    std::unordered_map<std::string, GLuint> textures_;
    std::unordered_map<const Font*, std::unique_ptr<FontTexture>> fonts_;
    std::unordered_map<const RenderTexture*, std::unique_ptr<Target>> targets_;
    std::unique_ptr<Target> screen_;  // offscreen only
    std::shared_ptr<const Mesh> fallbackBox_;

    GLuint instanceBuffer_ = 0;
    GLuint lineVao_ = 0, lineVertices_ = 0, lineIndices_ = 0;
    GLuint spriteVao_ = 0, spriteVertices_ = 0, quadIndices_ = 0;
    size_t quadIndexCapacity_ = 0;
    GLuint whiteTexture_ = 0, missingTexture_ = 0;
    int maxTextureSide_ = kMaxImageSide;  // the fixed cap, or the context's limit when smaller

    struct Instance {
        Mat4 model;
        Vec4 normal[3];  // columns of the normal matrix
    };
    static Instance MakeInstance(const Mat4& model);
    std::vector<Instance> instanceScratch_;
    // The shadow pass's casters of the last frame (by mesh), the still ones of this frame and
    // their merged mesh (null: none).
    std::vector<std::pair<std::shared_ptr<const Mesh>, Mat4>> lastCasters_, stillCasters_;
    std::shared_ptr<const Mesh> stillShadow_;
    struct ShadowKeyLess {
        bool operator()(const std::pair<std::shared_ptr<const Mesh>, Mat4>& a, const Mesh* b) const { return a.first.get() < b; }
        bool operator()(const Mesh* a, const std::pair<std::shared_ptr<const Mesh>, Mat4>& b) const { return a < b.first.get(); }
    };
    std::vector<float> spriteScratch_;
    int screenWidth_ = 0, screenHeight_ = 0;
    int screenSamples_ = 1;  // of the renderer's own screen
    int maxSamples_ = 1;     // GL_MAX_SAMPLES
    void BindFinishedScreen() const;
    uint64_t frameNumber_ = 0;
    FrameStats stats_;
};

}  // namespace lootline
