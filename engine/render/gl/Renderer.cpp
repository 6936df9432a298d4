/*
 * Turns a gathered RenderFrame (one camera) or ScreenFrame (the UI) into GL calls and reads the
 * finished picture back. A frame opens with BeginScreen, which sizes the screen and forgets cached
 * state; each Draw then uploads its data and runs its passes, and FinishFrame waits for the GL.
 * The passes share one instance buffer, one block of camera and light values, and a cache of GL
 * state that drops repeated calls, so code that calls GL directly must update or reset that cache.
 * Meshes, textures, fonts and render targets are uploaded on first use and kept in maps.
 */
#include "engine/render/gl/Renderer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Check.h"
#include "engine/assets/AssetRoot.h"
#include "engine/core/File.h"
#include "engine/render/gl/Shader.h"

namespace lootline {

namespace {

// Values set per draw; what the frame shares (camera and light) is the Frame uniform block.
enum Uniform { kViewProjection, kColor, kTexture, kLit, kGloss, kEmission, kCoverage, kTexel, kUniformCount };
// Listed in the order of the Uniform enum, which indexes both this table and Program::uniforms. A
// name that a program does not use gets location -1, and GL ignores a value set at -1, so one
// table serves every shader.
constexpr const char* kUniformNames[kUniformCount] = {"uViewProjection", "uColor",    "uTexture",  "uLit",
                                                      "uGloss",          "uEmission", "uCoverage", "uTexel"};

// The Frame block of lit.glsl and line.glsl, laid out as std140 lays it out.
struct FrameBlock {
    // The order of the members is the contract with the shaders: SetFrameUniforms copies the
    // struct into the buffer byte for byte. Vec4 is used even for colours and directions because
    // std140 aligns a vec3 to 16 bytes anyway.
    Mat4 viewProjection;
    Vec4 lightDirection;  // w: the floor's height
    Vec4 lightColor, ambientSky, ambientEquator, ambientGround, shadowColor, cameraPosition;
};
// 64 bytes of matrix and 7 * 16 = 112 bytes of vectors make 176. The check covers the size alone:
// two vectors swapped on one side would still pass it.
static_assert(sizeof(FrameBlock) == 176, "std140: a mat4 and seven vec4");
// The constructor attaches the buffer to this binding point and BuildProgram points each program's
// Frame block at it, so a single upload reaches all programs that have the block.
constexpr GLuint kFrameBinding = 0;

// The least gloss drawn with the per-pixel highlight. Below it the highlight of this art's flat
// faces is a few levels over a few hundred pixels (chosen from the four looks' pictures: at 0.45
// they differ from the highlighted ones in 0.1-0.2 % of pixels by more than 3 levels), while it
// costs every pixel of the surface: most floors, walls and obstacles have 0.1-0.4.
constexpr float kVisibleGloss = 0.45f;

// sprite.glsl discards a pixel whose alpha is below this; a quad's colour alpha bounds its pixels'.
constexpr float kInvisibleAlpha = 0.004f;

// Puts the text of every `#include "name.glsl"` line's file, from the same folder, in place of
// the line (one level: an included file includes nothing).
Result<void> IncludeShaderFiles(const std::string& folder, std::string& source) {
    // Fills only the `expected` part of a Problem; BuildProgram puts the shader's path and variant
    // in front when it logs the message.
    const auto fault = [](const std::string& expected) { return Result<void>(Problem{"", "", expected}); };
    static const std::string kInclude = "#include \"";
    // The loop header does not advance by itself: `at` moves past the match where one is skipped,
    // and past the inserted text where one is replaced. The next search then starts behind what
    // was handled, so it ends.
    for (size_t at = source.find(kInclude); at != std::string::npos; at = source.find(kInclude, at)) {
        // The directive counts only at the start of a line; the same words further along, as in a
        // shader comment, are left as they are.
        if (at > 0 && source[at - 1] != '\n') {
            at += kInclude.size();
            continue;
        }
        // The closing quote has to lie on the directive's own line. Without the comparison, a
        // missing quote would pair with one several lines further down and everything between
        // would be taken as the file's name.
        const size_t nameEnd = source.find('"', at + kInclude.size());
        const size_t lineEnd = source.find('\n', at);
        if (nameEnd == std::string::npos || (lineEnd != std::string::npos && nameEnd > lineEnd))
            return fault("an #include line of the form #include \"name.glsl\"");
        const std::string name = source.substr(at + kInclude.size(), nameEnd - at - kInclude.size());
        // Only a file beside the shader: no folders, nothing outside the shader folder.
        if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
            return fault("#include of a file in the shader's own folder (not '" + name + "')");
        // The path rule of authored files, with the shader folder as the root: a link leading
        // out of it is refused before anything is read.
        if (Result<std::string> inside = AssetFile(folder, name); !inside)
            return fault("#include of a file in the shader's own folder ('" + name + "' leads out of it)");
        std::string text;
        if (!ReadFileBytes(folder + "/" + name, text))
            return fault("cannot read the included file " + name + " (" + ReadFaultText(errno) + ")");
        if (text.find(kInclude) != std::string::npos) return fault("an included file (" + name + ") that includes nothing");
        // The replaced range stops before the newline, so the text that follows the directive
        // still begins on a line of its own, even when the included file does not end with a
        // newline.
        const size_t end = lineEnd == std::string::npos ? source.size() : lineEnd;
        source.replace(at, end - at, text);
        at += text.size();
    }
    return {};
}

// GL wants byte offsets into bound buffers as pointers.
const void* Offset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// A vertex array over a vertex and an index buffer of its own, with float attributes 0, 1, ...
// (each: how many floats, at which offset in a vertex of `stride` bytes). Left bound.
struct FloatAttribute {
    GLint floats;
    size_t offset;
};
// Attribute numbers follow the order of the list, so it must match the shader's locations.
// glVertexAttribPointer records the array buffer bound at that moment, and the index buffer
// binding is stored in the vertex array, which is why both are bound before the loop. Callers rely
// on the buffers staying bound to fill them straight away.
void MakeVertexArray(GLuint& vao, GLuint& vertices, GLuint& indices, size_t stride,
                     std::initializer_list<FloatAttribute> attributes) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vertices);
    glGenBuffers(1, &indices);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    GLuint index = 0;
    for (const FloatAttribute& a : attributes) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index++, a.floats, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), Offset(a.offset));
    }
}

Vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

// Uploads an image with its mipmaps and leaves it bound behind the state cache's back, so a caller
// in the middle of a frame must reset the cached texture. One channel becomes a red-only texture
// (a font's coverage), anything else is taken as four bytes a pixel.
GLuint MakeTexture(const Image& image, bool repeat) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Rows are tightly packed. With GL's default alignment of 4, a one-channel image 5 pixels wide
    // would be read as if each row took 8 bytes, and the picture would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool coverage = image.channels == 1;
    glTexImage2D(GL_TEXTURE_2D, 0, coverage ? GL_R8 : GL_RGBA8, image.width, image.height, 0,
                 coverage ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return id;
}

}  // namespace

struct GlRenderer::Program {
    GLuint id = 0;
    bool fallback = false;
    GLint uniforms[kUniformCount] = {};
    // The material whose values the program holds in this frame (skips setting them again).
    mutable const Material* material = nullptr;
};

// What the renderer last set, so that equal neighbours cost no GL call. Unknown (-1 or 0)
// after BeginScreen: other code may have used the context in between.
struct GlRenderer::StateCache {
    GLuint program = 0;
    int blend = -1;  // a Blend, or -1
    int depthTest = -1, depthWrite = -1, stencilTest = -1, cull = -1, polygonOffset = -1;
    GLenum depthFunc = 0;
    // Zero is a real binding for these two (Upload leaves vertex array 0 bound), so "unknown"
    // needs another value. For the program and the depth function 0 will do, as neither is set to
    // 0 while drawing.
    GLuint vao = ~0u, texture = ~0u;
};

// The buffers of one mesh, keyed in `meshes_` by the mesh's address. Holding the mesh also lets
// PurgeUnused tell from the use count when nobody else needs it.
struct GlRenderer::GpuMesh {
    std::shared_ptr<const Mesh> keep;  // the cache holds the mesh, so its address stays its own
    GLuint vao = 0, vertices = 0, indices = 0;
    // Sizes of the mesh that was asked for, not of the box that may stand in for it; Upload
    // compares them to notice a mesh that has grown or shrunk.
    size_t positionCount = 0, indexCount = 0;
    bool fallback = false;  // the mesh was unsound: this is the magenta box
};

// A framebuffer with colour, depth and stencil, used for render textures and for the offscreen
// screen. It holds its RenderTexture weakly, so that the cache does not keep an abandoned one
// alive; the screen's target has no owner.
struct GlRenderer::Target {
    std::weak_ptr<RenderTexture> owner;
    GLuint framebuffer = 0, color = 0, depthStencil = 0;
    // Multisampled: drawing goes to `framebuffer` (sample renderbuffers), and `Resolve` averages
    // it into `resolved`, whose texture is `color`.
    GLuint resolved = 0, samplesColor = 0;
    int width = 0, height = 0, samples = 1;

    // Does nothing while size and sample count stay the same, so it can be called every frame.
    // Otherwise it builds everything anew and leaves the new framebuffer and its textures bound;
    // callers bind what they need afterwards.
    void Resize(int w, int h, int wantSamples = 1) {
        if (w == width && h == height && wantSamples == samples && framebuffer != 0) return;
        Release();
        width = w;
        height = h;
        samples = wantSamples;
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
        // A texture cannot hold the samples here, so the multisampled case needs two framebuffers:
        // one with sample renderbuffers to draw into and one around the plain texture to average
        // into. The depth renderbuffer generated above is still bound when its storage is made.
        if (samples > 1) {
            glGenFramebuffers(1, &resolved);
            glBindFramebuffer(GL_FRAMEBUFFER, resolved);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
            glGenRenderbuffers(1, &samplesColor);
            glBindRenderbuffer(GL_RENDERBUFFER, samplesColor);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
            glGenFramebuffers(1, &framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, samplesColor);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
            glGenFramebuffers(1, &framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        }
        // Both branches end with the drawing framebuffer bound, so the depth and stencil buffer
        // goes to that one; `resolved` takes only colour and needs none.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    }
    // The framebuffer whose colour is the finished picture (after Resolve when multisampled).
    GLuint Finished() const { return samples > 1 ? resolved : framebuffer; }
    // Copies colour alone, between rectangles of equal size, as GL demands when it resolves
    // samples. It changes the read and draw framebuffers, so whoever calls it must bind the
    // framebuffer it wants next.
    void Resolve() const {
        if (samples <= 1) return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Zeroing the names makes a second call harmless and makes the next Resize build again. The
    // destructor calls it too, so a Target has to be destroyed while its context is current.
    void Release() {
        if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
        if (resolved != 0) glDeleteFramebuffers(1, &resolved);
        if (color != 0) glDeleteTextures(1, &color);
        if (depthStencil != 0) glDeleteRenderbuffers(1, &depthStencil);
        if (samplesColor != 0) glDeleteRenderbuffers(1, &samplesColor);
        framebuffer = color = depthStencil = resolved = samplesColor = 0;
    }
    ~Target() { Release(); }
};

// Keeps the font alive for as long as its atlas is cached: `fonts_` is keyed by address, and a
// freed font's address could otherwise come back as a different font.
struct GlRenderer::FontTexture {
    std::shared_ptr<const Font> keep;
    GLuint texture = 0;
    ~FontTexture() { glDeleteTextures(1, &texture); }
};

GlRenderer::GlRenderer(GlContext& context, RendererSettings settings, Log& log)
    : context_(context), settings_(std::move(settings)), log_(log) {
    fallbackBox_ = std::make_shared<const Mesh>(MakeBox());
    state_ = std::make_unique<StateCache>();
    glGenBuffers(1, &frameUniforms_);
    glBindBuffer(GL_UNIFORM_BUFFER, frameUniforms_);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, kFrameBinding, frameUniforms_);
#ifdef GL_SAMPLES_PASSED
    if (settings_.countPixels && context_.Flavour() == GlFlavour::Desktop33) glGenQueries(1, &pixelQuery_);
#endif
    BuildPrograms();
    GLint most = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    maxSamples_ = std::max(most, 1);
    // The request is held to what the GL offers: 16 samples asked of a GL that allows 8 gives 8. A
    // window's own framebuffer is not affected, since its samples were fixed when the window was
    // made.
    if (settings_.offscreen && settings_.samples > 1) screenSamples_ = std::clamp(settings_.samples, 1, maxSamples_);

    glGenBuffers(1, &instanceBuffer_);

    // 3 + 3 + 4 + 1 = 11 floats of 4 bytes make 44. Padding or a new member would put the size out
    // of step with the attributes listed below.
    static_assert(sizeof(LineVertex) == 44, "line vertices are packed floats");
    MakeVertexArray(lineVao_, lineVertices_, lineIndices_, sizeof(LineVertex),
                    {{3, offsetof(LineVertex, position)}, {3, offsetof(LineVertex, side)},
                     {4, offsetof(LineVertex, color)}, {1, offsetof(LineVertex, across)}});
    // 3 + 2 + 4 = 9 floats of 4 bytes make 36. World text and screen quads both use this vertex
    // and this vertex array.
    static_assert(sizeof(TextVertex) == 36, "text vertices are packed floats");
    MakeVertexArray(spriteVao_, spriteVertices_, quadIndices_, sizeof(TextVertex),
                    {{3, offsetof(TextVertex, position)}, {2, offsetof(TextVertex, uv)}, {4, offsetof(TextVertex, color)}});
    // Unbound so that a later index buffer binding does not land in the sprite vertex array by
    // accident.
    glBindVertexArray(0);

    Image white;
    white.width = white.height = 1;
    white.pixels = {255, 255, 255, 255};
    whiteTexture_ = MakeTexture(white, true);
    missingTexture_ = MakeTexture(MakeMissingTexture(8), true);
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    if (maxTexture > 0) maxTextureSide_ = std::min(maxTextureSide_, static_cast<int>(maxTexture));
    // Nearest filtering replaces the smooth filter MakeTexture chose, which keeps the checker's
    // squares hard-edged and easy to spot.
    glBindTexture(GL_TEXTURE_2D, missingTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Every delete call acts on the context that is current, hence MakeCurrent first. The font and
// target maps are cleared by hand for the same reason: their destructors call GL and should run
// here.
GlRenderer::~GlRenderer() {
    context_.MakeCurrent();
    for (auto& [mesh, gpu] : meshes_) {
        glDeleteVertexArrays(1, &gpu->vao);
        glDeleteBuffers(1, &gpu->vertices);
        glDeleteBuffers(1, &gpu->indices);
    }
    for (auto& [path, id] : textures_) {
        // All paths that failed to load share the one checker texture, which is deleted on its own
        // at the end.
        if (id != missingTexture_) glDeleteTextures(1, &id);
    }
    fonts_.clear();
    targets_.clear();
    screen_.reset();
    for (auto* p : {&lit_[0][0], &lit_[0][1], &lit_[1][0], &lit_[1][1], &shadow_, &silhouette_, &line_, &sprite_, &edges_}) {
        if (*p) glDeleteProgram((*p)->id);
    }
    const GLuint buffers[] = {instanceBuffer_, lineVertices_, lineIndices_, spriteVertices_, quadIndices_, frameUniforms_};
    glDeleteBuffers(6, buffers);
    if (pixelQuery_ != 0) glDeleteQueries(1, &pixelQuery_);
    glDeleteVertexArrays(1, &lineVao_);
    glDeleteVertexArrays(1, &spriteVao_);
    glDeleteTextures(1, &whiteTexture_);
    glDeleteTextures(1, &missingTexture_);
}

// ---- programs ----

void GlRenderer::BuildProgram(Program& p, const std::string& file, const std::vector<std::string>& defines,
                              bool instanced) {
    std::vector<std::string> all = defines;
    if (settings_.overdraw) all.emplace_back("OVERDRAW");
    const std::string folder =
        settings_.shaderFolder.empty() ? AssetRoot() + "/render/shaders" : settings_.shaderFolder;
    const std::string path = folder + "/" + file;
    std::string source;
    std::string variant;
    // Names the variant for the log, such as " (TEXTURED, GLOSS)", since several programs come
    // from the same lit.glsl. It is made from `defines`, so the added OVERDRAW is not shown.
    for (const std::string& d : defines) variant += (variant.empty() ? " (" : ", ") + d;
    if (!variant.empty()) variant += ")";
    Result<GLuint> built = Result<GLuint>(Problem{"", "", ""});
    if (Result<std::string> inside = AssetFile(folder, file); !inside) {
        built = Result<GLuint>(Problem{"", "", "a file in the shader folder ('" + file + "' leads out of it)"});
    } else if (!ReadFileBytes(path, source)) {
        built = Result<GLuint>(Problem{"", "", "cannot read the file (" + ReadFaultText(errno) + ")"});
    } else if (Result<void> included = IncludeShaderFiles(folder, source); !included) {
        built = Result<GLuint>(included.Error());
    } else {
        built = lootline::BuildProgram(source, context_.Flavour(), all);
    }
    p.id = built ? *built : 0;
    if (!built) {
        log_.Error("shader " + path + variant + ": " + built.Error().expected + "; drawing with the magenta fallback");
        shadersOk_ = false;
        p.fallback = true;
        const Result<GLuint> fallback = lootline::BuildProgram(
            FallbackShaderSource(), context_.Flavour(), instanced ? std::vector<std::string>{"INSTANCED"} : std::vector<std::string>{});
        p.id = fallback ? *fallback : 0;
        if (!fallback) log_.Error("the fallback shader does not compile either: " + fallback.Error().expected);
    }
    for (int u = 0; u < kUniformCount; ++u) p.uniforms[u] = glGetUniformLocation(p.id, kUniformNames[u]);
    if (const GLuint block = glGetUniformBlockIndex(p.id, "Frame"); block != GL_INVALID_INDEX)
        glUniformBlockBinding(p.id, block, kFrameBinding);
    glUseProgram(p.id);
    // Samplers read texture unit 0, the unit BindTexture binds to. The value stays with the
    // program, so setting it once is enough.
    glUniform1i(p.uniforms[kTexture], 0);
}

void GlRenderer::BuildPrograms() {
    for (int textured = 0; textured < 2; ++textured) {
        for (int glossy = 0; glossy < 2; ++glossy) {
            std::vector<std::string> defines;
            if (textured) defines.emplace_back("TEXTURED");
            if (glossy) defines.emplace_back("GLOSS");
            lit_[textured][glossy] = std::make_unique<Program>();
            BuildProgram(*lit_[textured][glossy], "lit.glsl", defines, true);
        }
    }
    shadow_ = std::make_unique<Program>();
    silhouette_ = std::make_unique<Program>();
    line_ = std::make_unique<Program>();
    sprite_ = std::make_unique<Program>();
    edges_ = std::make_unique<Program>();
    BuildProgram(*shadow_, "lit.glsl", {"SHADOW"}, true);
    BuildProgram(*silhouette_, "lit.glsl", {"SILHOUETTE"}, true);
    BuildProgram(*line_, "line.glsl", {}, false);
    BuildProgram(*sprite_, "sprite.glsl", {}, false);
    BuildProgram(*edges_, "edges.glsl", {}, false);
}

// An untextured material with gloss 0.45 takes lit_[0][1], one with 0.44 takes lit_[0][0]. Both
// indices must agree with the defines given in BuildPrograms.
const GlRenderer::Program& GlRenderer::LitFor(const Material& m) const {
    return *lit_[m.texture.empty() ? 0 : 1][m.gloss >= kVisibleGloss ? 1 : 0];
}

void GlRenderer::SetFrameUniforms(const RenderFrame& frame) {
    const Lighting& l = frame.lighting;
    FrameBlock b;
    b.viewProjection = frame.view.pose.ProjectionMatrix() * frame.view.pose.ViewMatrix();
    viewProjection_ = b.viewProjection;
    state_->program = 0;  // a stand-in program in use takes the new camera too
    b.lightDirection = Vec4(Normalized(l.lightDirection), l.shadowPlaneHeight);
    // Intensity is folded into the colour, so the shader needs no separate value: the default (1,
    // 0.96, 0.9) at 0.65 goes up as (0.65, 0.624, 0.585).
    b.lightColor = Vec4(Rgb(l.lightColor) * l.lightIntensity, 1);
    b.ambientSky = Vec4(Rgb(l.ambientSky), 1);
    b.ambientEquator = Vec4(Rgb(l.ambientEquator), 1);
    b.ambientGround = Vec4(Rgb(l.ambientGround), 1);
    b.shadowColor = Vec4(Rgb(l.shadowColor), 1);
    b.cameraPosition = Vec4(frame.view.pose.position, 1);
    // New storage each time: rewriting the block the last frame's draws still read would make
    // the driver wait for them (a browser's GL waits a whole frame).
    glBindBuffer(GL_UNIFORM_BUFFER, frameUniforms_);
    glBufferData(GL_UNIFORM_BUFFER, sizeof b, &b, GL_STREAM_DRAW);
    ++stats_.uniformCalls;
}

void GlRenderer::SetMaterialUniforms(const Program& p, const Material& m) {
    if (p.material == &m) return;
    p.material = &m;
    // glUniform writes to the program in use, so UseProgram(p) must come first. GL keeps the
    // values with each program, which is why the remembered material is kept per Program and not
    // in the shared state cache.
    glUniform4f(p.uniforms[kColor], m.color.r, m.color.g, m.color.b, m.color.a);
    glUniform1f(p.uniforms[kLit], m.lit ? 1.0f : 0.0f);
    // Authored gloss outside its range is held here: 1.7 is sent as 1.
    glUniform1f(p.uniforms[kGloss], std::clamp(m.gloss, 0.0f, 1.0f));
    glUniform3f(p.uniforms[kEmission], m.emission.r, m.emission.g, m.emission.b);
    stats_.uniformCalls += 4;
    if (!m.texture.empty()) BindTexture(Texture(m.texture));
}

void GlRenderer::UseProgram(const Program& p) {
    if (state_->program == p.id) return;
    glUseProgram(p.id);
    state_->program = p.id;
    ++stats_.programChanges;
    // The magenta stand-in has no Frame block: it takes the camera as a plain uniform.
    if (p.fallback) {
        glUniformMatrix4fv(p.uniforms[kViewProjection], 1, GL_FALSE, glm::value_ptr(viewProjection_));
        ++stats_.uniformCalls;
    }
}

void GlRenderer::SetBlend(Blend mode) {
    // The overdraw view adds every shaded pixel, whatever it would have been.
    if (settings_.overdraw) mode = Blend::Alpha;
    if (state_->blend == static_cast<int>(mode)) return;
    if (mode == Blend::Off) {
        glDisable(GL_BLEND);
    } else {
        // Blending is switched on only when coming from Off or from the unknown -1; a change
        // between Alpha and Multiply needs just the new function. The comparison relies on Off
        // being the lowest value of Blend. Multiply scales what is already there: a source of 0.42
        // over 0.5 leaves 0.21.
        if (state_->blend <= static_cast<int>(Blend::Off)) glEnable(GL_BLEND);
        if (settings_.overdraw)
            glBlendFunc(GL_ONE, GL_ONE);
        else if (mode == Blend::Alpha)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        else
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
    }
    state_->blend = static_cast<int>(mode);
    ++stats_.stateChanges;
}

// Sets the three parts of the depth state one by one, so only a real change costs a call. The
// write mask also governs glClear, which is why BeginScreen and Draw set it directly before
// clearing and then record it in the cache.
void GlRenderer::SetDepth(bool test, GLenum func, bool write) {
    SetSwitch(state_->depthTest, GL_DEPTH_TEST, test);
    if (state_->depthFunc != func) {
        glDepthFunc(func);
        state_->depthFunc = func;
        ++stats_.stateChanges;
    }
    if (state_->depthWrite != static_cast<int>(write)) {
        glDepthMask(write ? GL_TRUE : GL_FALSE);
        state_->depthWrite = write;
        ++stats_.stateChanges;
    }
}

// `cached` is 0, 1 or -1 for unknown. Since -1 equals neither answer, the first call after
// BeginScreen reaches GL whatever is asked.
void GlRenderer::SetSwitch(int& cached, GLenum capability, bool on) {
    if (cached == static_cast<int>(on)) return;
    on ? glEnable(capability) : glDisable(capability);
    cached = on;
    ++stats_.stateChanges;
}

void GlRenderer::SetStencilTest(bool on) { SetSwitch(state_->stencilTest, GL_STENCIL_TEST, on); }

void GlRenderer::SetCull(bool on) { SetSwitch(state_->cull, GL_CULL_FACE, on); }

void GlRenderer::SetPolygonOffset(bool on) { SetSwitch(state_->polygonOffset, GL_POLYGON_OFFSET_FILL, on); }

// Index buffer uploads depend on this as well: GL_ELEMENT_ARRAY_BUFFER belongs to the bound vertex
// array, so the right one must be bound before index data is sent.
void GlRenderer::BindVertexArray(GLuint vao) {
    if (state_->vao == vao) return;
    glBindVertexArray(vao);
    state_->vao = vao;
    ++stats_.bindings;
}

void GlRenderer::BindTexture(GLuint texture) {
    if (state_->texture == texture) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    state_->texture = texture;
    ++stats_.bindings;
}

// ---- resources ----

GlRenderer::GpuMesh& GlRenderer::Upload(const std::shared_ptr<const Mesh>& mesh) {
    // A null mesh is looked up as the fallback box. An entry is reused while address and counts
    // both match; contents are not compared, so vertices changed in place under the same counts
    // keep their old buffers.
    const Mesh* key = mesh ? mesh.get() : fallbackBox_.get();
    auto it = meshes_.find(key);
    if (it != meshes_.end() && it->second->positionCount == key->positions.size() &&
        it->second->indexCount == key->indices.size()) {
        return *it->second;
    }
    auto gpu = std::make_unique<GpuMesh>();
    gpu->keep = mesh ? mesh : fallbackBox_;
    const Mesh* source = key;
    if (const std::string problem = key->Problem(); !problem.empty() || key->indices.empty()) {
        log_.Error("mesh '" + key->name + "': " + (problem.empty() ? "no triangles" : problem) +
                   "; drawn as a magenta box");
        source = fallbackBox_.get();
        gpu->fallback = true;
    }
    // Counts come from `key`, even when the box is what gets uploaded. Otherwise an unsound mesh
    // would miss the cache at every draw and be uploaded and logged again each time.
    gpu->positionCount = key->positions.size();
    gpu->indexCount = key->indices.size();

    std::vector<float> interleaved;
    interleaved.reserve(source->positions.size() * 8);
    for (size_t i = 0; i < source->positions.size(); ++i) {
        const Vec3 p = source->positions[i];
        // Normals and texture coordinates may be shorter than the positions: the missing ones
        // become straight up and (0, 0), so each vertex still fills its 8 floats.
        const Vec3 n = i < source->normals.size() ? source->normals[i] : kUp;
        const Vec2 uv = i < source->uvs.size() ? source->uvs[i] : Vec2{0};
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    // An entry found here has outdated counts. GpuMesh has no destructor that frees its buffers,
    // so they must be deleted before the entry is replaced below.
    if (it != meshes_.end()) {
        glDeleteVertexArrays(1, &it->second->vao);
        glDeleteBuffers(1, &it->second->vertices);
        glDeleteBuffers(1, &it->second->indices);
    }
    // Position, normal and texture coordinate, packed as floats.
    constexpr size_t floatSize = sizeof(float);
    MakeVertexArray(gpu->vao, gpu->vertices, gpu->indices, 8 * floatSize, {{3, 0}, {3, 3 * floatSize}, {2, 6 * floatSize}});
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                 interleaved.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(source->indices.size() * 4),
                 source->indices.data(), GL_STATIC_DRAW);
    // Locations 4 to 7 are the four columns of the model matrix and 8 to 10 those of the normal
    // matrix. A divisor of 1 moves them on once per instance instead of once per vertex;
    // DrawInstanced sets where they read from.
    for (GLuint a = 4; a < 11; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    state_->vao = 0;
    // Taken before the move: the unique_ptr changes hands but the GpuMesh stays where it is, so
    // the reference holds until the entry is replaced or erased.
    GpuMesh& ref = *gpu;
    meshes_[key] = std::move(gpu);
    return ref;
}

// Looks up a texture by its asset path, loading it on first use. A failed path is stored with the
// checker's id, so it is neither reported nor tried again while this renderer lives.
GLuint GlRenderer::Texture(const std::string& assetPath) {
    if (assetPath.empty()) return whiteTexture_;
    if (auto it = textures_.find(assetPath); it != textures_.end()) return it->second;
    GLuint id = missingTexture_;
    const std::string& root = settings_.assetRoot.empty() ? AssetRoot() : settings_.assetRoot;
    if (Result<std::string> file = AssetFile(root, assetPath); !file) {
        log_.Error("texture " + assetPath + ": expected " + file.Error().expected + "; drawn as a magenta checker");
    } else {
        const Result<Image> load = LoadImageFile(*file, maxTextureSide_);
        if (!load) {
            log_.Error("texture " + load.Error().Message() + "; drawn as a magenta checker");
        } else {
            id = MakeTexture(*load, true);
            // MakeTexture bound the new texture without telling the cache, so the cached name no
            // longer holds and the next BindTexture must go through.
            state_->texture = ~0u;
        }
    }
    textures_[assetPath] = id;  // a failure is reported once
    return id;
}

GLuint GlRenderer::FontAtlas(const std::shared_ptr<const Font>& font) {
    if (!font) return whiteTexture_;
    auto& slot = fonts_[font.get()];
    if (!slot) {
        slot = std::make_unique<FontTexture>();
        slot->keep = font;
        // Clamped rather than repeated, so that filtering at the atlas edge does not pull in
        // glyphs from the opposite side.
        slot->texture = MakeTexture(font->Atlas(), false);
        state_->texture = ~0u;
    }
    return slot->texture;
}

GlRenderer::Target& GlRenderer::TargetFor(const std::shared_ptr<RenderTexture>& texture) {
    auto& slot = targets_[texture.get()];
    // The map is keyed by a bare address that the target does not keep alive. If a RenderTexture
    // dies and a new one is made at the same address, its weak owner no longer matches and a fresh
    // Target replaces the stale one.
    if (!slot || slot->owner.lock() != texture) {
        slot = std::make_unique<Target>();
        slot->owner = texture;
    }
    slot->Resize(std::max(texture->width, 1), std::max(texture->height, 1), std::clamp(texture->samples, 1, maxSamples_));
    // Resize may have bound its new colour texture directly, so the cached binding is dropped
    // whether or not it did.
    state_->texture = ~0u;
    return *slot;
}

void GlRenderer::BindScreen() {
    glBindFramebuffer(GL_FRAMEBUFFER, screen_ ? screen_->framebuffer : 0);
}

void GlRenderer::PurgeUnused() {
    // Only the cache still holds these: their owners are gone.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        // A use count of 1 is the cache's own reference. The merged shadow mesh survives because
        // `stillShadow_` holds it too. BeginScreen calls this right after resetting the state
        // cache, so no deleted vertex array is still remembered there.
        if (it->second->keep.use_count() == 1 && it->second->keep != fallbackBox_) {
            glDeleteVertexArrays(1, &it->second->vao);
            glDeleteBuffers(1, &it->second->vertices);
            glDeleteBuffers(1, &it->second->indices);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = fonts_.begin(); it != fonts_.end();) {
        it = it->second->keep.use_count() == 1 ? fonts_.erase(it) : std::next(it);
    }
    for (auto it = targets_.begin(); it != targets_.end();) {
        it = it->second->owner.expired() ? targets_.erase(it) : std::next(it);
    }
}

// ---- the frame ----

GlRenderer::Instance GlRenderer::MakeInstance(const Mat4& model) {
    Instance i;
    i.model = model;
    // The inverse transpose keeps normals perpendicular to their surface under uneven scale: a
    // model stretched to twice its width multiplies a normal's x by 0.5, not by 2. Each column is
    // padded to a Vec4, the step DrawInstanced uses to find the next.
    const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(model)));
    for (int c = 0; c < 3; ++c) i.normal[c] = Vec4(n[c], 0);
    return i;
}

void GlRenderer::BeginScreen(int width, int height, bool clear) {
    context_.MakeCurrent();
    screenWidth_ = std::max(width, 1);
    screenHeight_ = std::max(height, 1);
    // The count of shaded pixels is known only at FinishFrame, after the drawing; it is carried
    // over the reset so the last measured value stays readable until the next one arrives.
    const int64_t shaded = stats_.pixelsShaded;
    stats_ = {};
    stats_.pixelsShaded = shaded;
    *state_ = StateCache{};
    for (auto* p : {&lit_[0][0], &lit_[0][1], &lit_[1][0], &lit_[1][1], &shadow_, &silhouette_, &line_, &sprite_, &edges_})
        (*p)->material = nullptr;
    if (++frameNumber_ % 300 == 0) PurgeUnused();
    if (settings_.offscreen) {
        if (!screen_) screen_ = std::make_unique<Target>();
        screen_->Resize(screenWidth_, screenHeight_, screenSamples_);
    }
    BindScreen();
    glViewport(0, 0, screenWidth_, screenHeight_);
    // glClear obeys the scissor and the write masks, so what an earlier camera or other code left
    // behind must be undone first, or part of the screen would keep its old contents.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0, 0, 0, 1);
    glClearStencil(0);
    if (clear) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    state_->depthWrite = 1;
#ifdef GL_SAMPLES_PASSED
    // A second BeginScreen before FinishFrame leaves the running query alone, since GL rejects
    // beginning one that is already active; the count then spans both.
    if (pixelQuery_ != 0 && !pixelQueryOpen_) {
        glBeginQuery(GL_SAMPLES_PASSED, pixelQuery_);
        pixelQueryOpen_ = true;
    }
#endif
}

void GlRenderer::FinishFrame() {
    context_.MakeCurrent();
    if (pixelQueryOpen_) {
        pixelQueryOpen_ = false;
#ifdef GL_SAMPLES_PASSED  // desktop GL only: WebGL 2 has no query that counts
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint64 samples = 0;
        glGetQueryObjectui64v(pixelQuery_, GL_QUERY_RESULT, &samples);
        const int64_t perPixel = ScreenSamples();  // the query counts samples
        // With 4 samples a pixel, 8,000,000 counted samples are reported as 2,000,000 pixels.
        // Asking for the result above waits until the GL has it.
        stats_.pixelsShaded = static_cast<int64_t>(samples) / std::max<int64_t>(perPixel, 1);
#endif
    }
    glFinish();
}

void GlRenderer::DrawInstanced(GpuMesh& mesh, int subMesh, size_t firstInstance, size_t count) {
    // The index ranges must come from the mesh whose buffers were uploaded, so a fallback reads
    // the box. A negative sub-mesh means the whole mesh, as shadows want it; for a fallback each
    // slot draws the box's first sub-mesh.
    const Mesh& source = mesh.fallback ? *fallbackBox_ : *mesh.keep;
    SubMesh sub = subMesh < 0 ? SubMesh{0, static_cast<uint32_t>(source.indices.size())}
                              : (mesh.fallback ? source.SubMeshAt(0) : source.SubMeshAt(subMesh));
    if (sub.indexCount == 0 || count == 0) return;
    BindVertexArray(mesh.vao);
    // Neither GL 3.3 nor ES 3.0 can start a draw at a given instance, so the attribute pointers
    // are moved to the first one instead. The pointer calls pick up the buffer bound here, and
    // they are repeated at each draw because `base` differs.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const size_t base = firstInstance * sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c) {
        glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), Offset(base + c * sizeof(Vec4)));
    }
    for (GLuint c = 0; c < 3; ++c) {
        glVertexAttribPointer(8 + c, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              Offset(base + offsetof(Instance, normal) + c * sizeof(Vec4)));
    }
    // The offset is in bytes and an index takes 4: a sub-mesh that starts at index 36 starts at
    // byte 144.
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sub.indexCount), GL_UNSIGNED_INT,
                            Offset(sub.firstIndex * 4u), static_cast<GLsizei>(count));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(sub.indexCount / 3 * count);
}

void GlRenderer::DrawMeshRuns(const std::vector<MeshDraw>& draws, size_t instanceBase, const Program* only,
                              bool silhouettesOnly) {
    // Joins equal neighbours into one instanced draw. `draws` must be in the order its matrices
    // were uploaded, since entry i reads instance instanceBase + i. Nothing is reordered, so
    // transparent draws keep their far-to-near order and merge only where they already touch.
    for (size_t i = 0; i < draws.size();) {
        size_t end = i + 1;
        while (end < draws.size() && SameBatch(draws[i], draws[end])) ++end;
        // Testing the first draw is enough, as SameBatch also compares `throughWalls` and a run
        // therefore never mixes the two.
        if (!silhouettesOnly || draws[i].throughWalls) {
            GpuMesh& gpu = Upload(draws[i].mesh);
            const Material* m = draws[i].material;
            if (m == nullptr || gpu.fallback) m = &Material::Fallback();
            // Each surface takes the program that works out only what its material uses.
            const Program& program = only ? *only : LitFor(*m);
            UseProgram(program);
            SetMaterialUniforms(program, *m);
            DrawInstanced(gpu, draws[i].subMesh, instanceBase + i, end - i);
            if (!silhouettesOnly) stats_.meshInstances += static_cast<int>(end - i);
        }
        i = end;
    }
}

void GlRenderer::DrawShadows(const RenderFrame& frame) {
    const float plane = frame.lighting.shadowPlaneHeight;
    // Only what rises above the floor casts a shadow onto it; the floor itself must not.
    // Where shadows overlap, the first drawn sets the shade: casters go in the scene's order
    // inside each batch, whatever order the batch's instances are drawn in.
    std::vector<const MeshDraw*> casters;
    for (const auto* list : {&frame.opaque, &frame.transparent}) {
        for (size_t i = 0; i < list->size();) {
            size_t end = i + 1;
            while (list == &frame.opaque && end < list->size() && SameBatch((*list)[i], (*list)[end])) ++end;
            const size_t first = casters.size();
            for (size_t k = i; k < end; ++k) {
                const MeshDraw& d = (*list)[k];
                if (!d.castsShadow || !d.mesh) continue;
                // Compares the caster's highest world point with the floor: a slab whose top is at
                // 0 on a floor at 0 is left out, a crate reaching 1 is kept. The 0.01 absorbs
                // rounding.
                if (d.mesh->bounds.Transformed(d.model).max.y <= plane + 0.01f) continue;
                casters.push_back(&d);
            }
            // Sorts only the casters this group added, from `first` on, so the order of the groups
            // themselves is kept.
            std::sort(casters.begin() + static_cast<std::ptrdiff_t>(first), casters.end(),
                      [](const MeshDraw* a, const MeshDraw* b) { return a->listed < b->listed; });
            i = end;
        }
    }
    if (casters.empty()) return;
    // A caster whose flattened shadow lies wholly outside the view darkens nothing on screen.
    const Mat4& clip = viewProjection_;
    const auto shadowSeen = [&](const MeshDraw& d) {
        const Bounds world = d.mesh->bounds.Transformed(d.model);
        const Vec3 light = Normalized(frame.lighting.lightDirection);
        // Keeps the division below sound for a light that is level or points upwards, and limits
        // how far a shadow can stretch.
        const float dy = std::min(light.y, -0.05f);  // as lit.glsl slides a point
        Bounds flat;
        for (int c = 0; c < 8; ++c) {
            Vec3 p{c & 1 ? world.max.x : world.min.x, c & 2 ? world.max.y : world.min.y, c & 4 ? world.max.z : world.min.z};
            // Slides a corner along the light down to the floor. With light (0.6, -0.8, 0) a
            // corner 2 above the floor moves by 2 / 0.8 = 2.5 times the light, which is 1.5 along
            // x. Corners below the floor stay where they are.
            p += light * (-std::max(p.y - plane, 0.0f) / dy);
            flat.Encapsulate(Vec3{p.x, plane, p.z});
        }
        // Off screen when its four corners are all beyond one side of the view.
        int beyond[6] = {};
        for (int c = 0; c < 4; ++c) {
            const Vec4 q = clip * Vec4(c & 1 ? flat.max.x : flat.min.x, plane, c & 2 ? flat.max.z : flat.min.z, 1);
            // In clip space a point is in view while x, y and z lie between -w and w. Counting per
            // side matters: corners beyond different sides may still have the view between them,
            // so only four beyond the same side rule a shadow out.
            beyond[0] += q.x < -q.w, beyond[1] += q.x > q.w, beyond[2] += q.y < -q.w;
            beyond[3] += q.y > q.w, beyond[4] += q.z < -q.w, beyond[5] += q.z > q.w;
        }
        return std::none_of(std::begin(beyond), std::end(beyond), [](int n) { return n == 4; });
    };
    std::erase_if(casters, [&](const MeshDraw* d) { return !shadowSeen(*d); });
    // Casters placed as they were in the last frame are still: they are flattened together in one
    // draw of a mesh merged in world space, made again only when the still set changes.
    std::vector<std::pair<std::shared_ptr<const Mesh>, Mat4>> seen;
    seen.reserve(casters.size());
    for (const MeshDraw* d : casters) seen.emplace_back(d->mesh, d->model);
    // Sorted by mesh address because the next call searches this list with equal_range; the order
    // has no effect on what is drawn.
    std::sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.first.get() < b.first.get(); });
    const auto wasThere = [&](const MeshDraw& d) {
        auto [from, to] = std::equal_range(lastCasters_.begin(), lastCasters_.end(), d.mesh.get(),
                                           ShadowKeyLess{});
        return std::any_of(from, to, [&](const auto& k) { return k.second == d.model; });
    };
    std::vector<const MeshDraw*> moving;
    std::vector<std::pair<std::shared_ptr<const Mesh>, Mat4>> still;
    for (const MeshDraw* d : casters) {
        if (wasThere(*d))
            still.emplace_back(d->mesh, d->model);
        else
            moving.push_back(d);
    }
    // Swapped in only after the loop above, which had to compare against the previous call's
    // placements.
    lastCasters_.swap(seen);
    if (still.size() < 2) {
        // One still caster is a draw either way.
        for (const auto& [mesh, model] : still)
            for (const MeshDraw* d : casters)
                if (d->mesh == mesh && d->model == model) moving.push_back(d);
        std::sort(moving.begin(), moving.end(), [](const MeshDraw* a, const MeshDraw* b) { return a->listed < b->listed; });
        still.clear();
    }
    // Order counts in this comparison as well as content, so the same casters in another order
    // also cause a new merge. The stored copy keeps the meshes alive, which keeps their addresses
    // from being reused.
    if (still != stillCasters_) {
        stillCasters_ = still;
        // The old merge is of no more use: its buffers go now, not at the next purge (a moving
        // camera changes the set a few times a second).
        if (auto old = stillShadow_ ? meshes_.find(stillShadow_.get()) : meshes_.end(); old != meshes_.end()) {
            glDeleteVertexArrays(1, &old->second->vao);
            glDeleteBuffers(1, &old->second->vertices);
            glDeleteBuffers(1, &old->second->indices);
            // GL may hand out a deleted name again. If the cache still held it, a new vertex array
            // with the same name would be taken as already bound.
            if (state_->vao == old->second->vao) state_->vao = ~0u;
            meshes_.erase(old);
        }
        stillShadow_.reset();
        if (!still.empty()) {
            auto merged = std::make_shared<Mesh>();
            merged->name = "still shadow casters";
            // Each mesh is appended with its placement applied, so the merged mesh is in world
            // space and is drawn with an identity matrix.
            for (const auto& [mesh, model] : still) merged->Append(*mesh, model);
            merged->RecalculateBounds();
            stillShadow_ = std::move(merged);
        }
    }
    casters.swap(moving);
    if (casters.empty() && !stillShadow_) return;
    // One draw a mesh: casters of one mesh go together, the meshes in the order their first
    // caster came (not by address, which would move the overlaps' shade from build to build).
    std::unordered_map<const Mesh*, size_t> firstOf;
    std::vector<std::pair<size_t, size_t>> order;  // (the mesh's first caster, this caster)
    order.reserve(casters.size());
    for (size_t k = 0; k < casters.size(); ++k) {
        // try_emplace keeps the first position stored for a mesh. Casters of meshes A, B, A give
        // the pairs (0,0), (1,1), (0,2); sorted, these are (0,0), (0,2), (1,1), so the order
        // becomes A, A, B with A still first.
        const size_t first = firstOf.try_emplace(casters[k]->mesh.get(), k).first->second;
        order.emplace_back(first, k);
    }
    std::sort(order.begin(), order.end());
    std::vector<const MeshDraw*> grouped;
    grouped.reserve(casters.size());
    for (const auto& [first, k] : order) grouped.push_back(casters[k]);
    casters.swap(grouped);
    const size_t base = instanceScratch_.size();
    for (const MeshDraw* d : casters) instanceScratch_.push_back(MakeInstance(d->model));
    // Fits the space Draw reserved, one slot for each opaque and transparent draw: the merge
    // replaces at least two casters and adds one instance.
    if (stillShadow_) instanceScratch_.push_back(MakeInstance(Mat4(1.0f)));  // already in world space
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(base * sizeof(Instance)),
                    static_cast<GLsizeiptr>((instanceScratch_.size() - base) * sizeof(Instance)), &instanceScratch_[base]);

    // Each surface pixel is darkened once however many shadows overlap (the stencil counts).
    SetStencilTest(true);
    // Opaque surfaces left a 1 here and the background a 0. The first shadow on a pixel passes and
    // raises it to 2, so any further shadow fails the test, and the background fails from the
    // start.
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    stats_.stateChanges += 2;
    SetDepth(true, GL_LEQUAL, false);
    SetBlend(Blend::Multiply);
    // Flattened, a closed mesh covers its shadow twice: once with the faces towards the light,
    // once with those away from it, wound the other way. Culling keeps one layer.
    SetCull(true);
    SetPolygonOffset(true);
    // The flattened shadow lies in the same plane as the floor; pulling it slightly towards the
    // viewer lets it win the depth test instead of flickering against the floor.
    glPolygonOffset(-1, -1);
    ++stats_.stateChanges;
    UseProgram(*shadow_);
    if (stillShadow_) {
        GpuMesh& gpu = Upload(stillShadow_);
        // An unsound mesh is drawn as a box but casts no shadow, since its fallback has nothing to
        // do with the bounds it was chosen by.
        if (!gpu.fallback) DrawInstanced(gpu, -1, base + casters.size(), 1);
    }
    for (size_t i = 0; i < casters.size();) {
        size_t end = i + 1;
        while (end < casters.size() && casters[end]->mesh == casters[i]->mesh) ++end;
        GpuMesh& gpu = Upload(casters[i]->mesh);
        if (!gpu.fallback) DrawInstanced(gpu, -1, base + i, end - i);
        i = end;
    }
    SetPolygonOffset(false);
    SetStencilTest(false);
}

void GlRenderer::DrawLines(const RenderFrame& frame, bool transparent) {
    // Draw calls this twice, for opaque lines before the shadows and for transparent ones after
    // the transparent meshes; each call skips the other kind. Blend and depth state are the
    // caller's, culling is switched off here so that a line shows whichever way its triangles
    // wind.
    for (const LineDraw& l : frame.lines) {
        const Material* m = l.material ? l.material : &Material::Fallback();
        if (m->transparent != transparent || l.indexCount == 0) continue;
        // The frame builder makes every run from the frame's own indices.
        if (!LOOTLINE_CHECK(std::size_t{l.firstIndex} + l.indexCount <= frame.lineIndices.size(),
                            "a line draw past the frame's line indices"))
            continue;
        UseProgram(*line_);
        BindVertexArray(lineVao_);
        SetCull(false);
        SetMaterialUniforms(*line_, *m);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(l.indexCount), GL_UNSIGNED_INT, Offset(l.firstIndex * 4u));
        ++stats_.drawCalls;
        stats_.triangles += static_cast<int>(l.indexCount / 3);
    }
}

void GlRenderer::DrawTexts(const RenderFrame& frame) {
    if (frame.texts.empty() || frame.textVertices.empty()) return;
    const size_t quads = frame.textVertices.size() / 4;
    // Bound before the uploads because the index buffer below belongs to this vertex array.
    BindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads * 4 * sizeof(TextVertex)),
                 frame.textVertices.data(), GL_STREAM_DRAW);
    // The index pattern is the same for all quads (quad 1 is 4, 5, 6, 4, 6, 7), so it is written
    // only when more quads are needed than before. DrawSprites shares the buffer and its capacity,
    // and whichever needs more enlarges it for both.
    if (quads > quadIndexCapacity_) {
        std::vector<uint32_t> indices;
        quadIndexCapacity_ = std::max<size_t>(quads, 1024);
        indices.reserve(quadIndexCapacity_ * 6);
        for (uint32_t q = 0; q < quadIndexCapacity_; ++q) {
            indices.insert(indices.end(), {4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3});
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
                     GL_STATIC_DRAW);
    }
    UseProgram(*sprite_);
    const Mat4 viewProjection = frame.view.pose.ProjectionMatrix() * frame.view.pose.ViewMatrix();
    // Set at each call, because DrawSprites puts its pixel projection into the same uniform of the
    // same program.
    glUniformMatrix4fv(sprite_->uniforms[kViewProjection], 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform1f(sprite_->uniforms[kCoverage], 1);
    stats_.uniformCalls += 2;
    SetBlend(Blend::Alpha);
    // Text is hidden by what stands in front of it but writes no depth, so the transparent margins
    // of its quads hide nothing.
    SetDepth(true, GL_LEQUAL, false);
    SetCull(false);
    for (const TextDraw& t : frame.texts) {
        if (t.quadCount == 0) continue;
        if (!LOOTLINE_CHECK(static_cast<size_t>(t.firstQuad) + t.quadCount <= quads, "a text draw past the frame's glyph quads"))
            continue;
        BindTexture(FontAtlas(t.font));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(t.quadCount * 6), GL_UNSIGNED_INT,
                       Offset(static_cast<size_t>(t.firstQuad) * 6 * 4));
        ++stats_.drawCalls;
        stats_.triangles += static_cast<int>(t.quadCount * 2);
    }
}

void GlRenderer::Draw(const RenderFrame& frame) {
    context_.MakeCurrent();
    const ViewRect& r = frame.view.pose.pixels;
    // Rounds the camera's rectangle to whole pixels: a width of 99.6 becomes 100.
    int x = static_cast<int>(r.x + 0.5f), y = static_cast<int>(r.y + 0.5f);
    int w = static_cast<int>(r.width + 0.5f), h = static_cast<int>(r.height + 0.5f);
    if (frame.view.target) {
        Target& t = TargetFor(frame.view.target);
        glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    } else {
        BindScreen();
    }
    if (w <= 0 || h <= 0) return;
    glViewport(x, y, w, h);
    // glClear ignores the viewport, so the scissor is what keeps this camera from wiping the
    // pictures of others on the same screen.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    const Color c = settings_.overdraw ? Color{0, 0, 0, 1} : frame.view.clearColor;
    glClearColor(c.r, c.g, c.b, c.a);
    glDepthMask(GL_TRUE);
    state_->depthWrite = 1;
    glStencilMask(0xFF);
    // Depth and stencil are cleared for each camera, so a later one is not hidden by an earlier
    // one's surfaces; with `clearColorBuffer` off, the earlier picture stays visible beneath.
    glClear((frame.view.clearColorBuffer ? GL_COLOR_BUFFER_BIT : 0) | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // Every instance matrix of the frame goes up in one buffer: opaque, then transparent, then
    // (appended by DrawShadows) the shadow casters.
    instanceScratch_.clear();
    // The order is relied on later: opaque draw i is instance i, transparent draw i is instance
    // opaque.size() + i, and DrawShadows appends from there.
    for (const MeshDraw& d : frame.opaque) instanceScratch_.push_back(MakeInstance(d.model));
    for (const MeshDraw& d : frame.transparent) instanceScratch_.push_back(MakeInstance(d.model));
    const size_t shadowCapacity = frame.opaque.size() + frame.transparent.size();
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // Reserves room for the casters as well, at most one per draw: 10 opaque and 2 transparent
    // draws get space for 24 instances. Passing no data gives fresh storage, so the GL need not
    // wait for earlier draws that still read the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>((instanceScratch_.size() + shadowCapacity) * sizeof(Instance)),
                 nullptr, GL_STREAM_DRAW);
    if (!instanceScratch_.empty()) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instanceScratch_.size() * sizeof(Instance)),
                        instanceScratch_.data());
    }
    if (!frame.lineVertices.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, lineVertices_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.lineVertices.size() * sizeof(LineVertex)),
                     frame.lineVertices.data(), GL_STREAM_DRAW);
        // The line indices go into the index buffer of whichever vertex array is bound, so this
        // one has to be bound first.
        BindVertexArray(lineVao_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.lineIndices.size() * 4),
                     frame.lineIndices.data(), GL_STREAM_DRAW);
    }
    SetFrameUniforms(frame);

    // Opaque surfaces, nearest batches first. Triangles wind counter-clockwise seen from outside
    // in world space; the view's mirrored z turns that clockwise on screen.
    SetDepth(true, GL_LESS, true);
    SetBlend(Blend::Off);
    SetCull(true);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    // Every opaque pixel marks the stencil: shadows fall on surfaces, never on the background.
    SetStencilTest(true);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    stats_.stateChanges += 4;
    DrawMeshRuns(frame.opaque, 0, nullptr, false);
    SetStencilTest(false);
    DrawLines(frame, false);
    // A software GL shades what it has been given only once it is flushed: the opaque surfaces
    // (most of the pixels) are shaded on its threads while this one sends the rest. A browser
    // flushes on its own schedule.
#ifndef __EMSCRIPTEN__
    glFlush();
#endif

    if (frame.lighting.shadows && !shadow_->fallback) DrawShadows(frame);

    // Where something hides an object of the see-through layer, its silhouette shows.
    if (!silhouette_->fallback) {
        bool any = false;
        for (const MeshDraw& d : frame.opaque) any = any || d.throughWalls;
        if (any) {
            SetCull(true);
            // GL_GREATER reverses the usual test: a pixel passes only where something nearer has
            // already been drawn. Depth is not written, so the nearer surface's depth remains for
            // the passes that follow.
            SetDepth(true, GL_GREATER, false);
            SetBlend(Blend::Alpha);
            DrawMeshRuns(frame.opaque, 0, silhouette_.get(), true);
        }
    }

    // Transparent surfaces, far to near, over everything opaque.
    if (!frame.transparent.empty()) {
        SetCull(true);
        SetBlend(Blend::Alpha);
        // Tested against opaque depth but not written, so a transparent surface does not cut out
        // another drawn after it.
        SetDepth(true, GL_LESS, false);
        DrawMeshRuns(frame.transparent, frame.opaque.size(), nullptr, false);
    }
    // Set again because the block above is skipped when there are no transparent meshes.
    // Transparent lines come after all of those meshes and are not sorted among them by distance.
    SetBlend(Blend::Alpha);
    SetDepth(true, GL_LESS, false);
    DrawLines(frame, true);

    DrawTexts(frame);

    SetDepth(true, GL_LESS, true);
    SetBlend(Blend::Off);
    // The screen passes that follow do not set a scissor, so one left on would crop them to this
    // camera's rectangle.
    glDisable(GL_SCISSOR_TEST);
    if (frame.view.target) BindScreen();
}

// ---- screen space ----

void GlRenderer::DrawSprites(const std::vector<ScreenQuad>& quads, GLuint texture, bool coverage, bool opaque,
                             Vec2 filterTexel) {
    if (quads.empty()) return;
    context_.MakeCurrent();
    BindScreen();
    glViewport(0, 0, screenWidth_, screenHeight_);
    std::vector<TextVertex> vertices;
    vertices.reserve(quads.size() * 4);
    for (const ScreenQuad& q : quads) {
        // A quad below the shader's alpha cut is discarded in every pixel: a pass over its whole
        // area (a touch surface covers the screen) that changes nothing.
        if (q.color.a < kInvisibleAlpha) continue;
        // Corners go bottom-left, bottom-right, top-right, top-left, the order the shared index
        // pattern expects when it splits a quad into triangles 0, 1, 2 and 0, 2, 3.
        vertices.push_back({{q.min.x, q.min.y, 0}, {q.uvMin.x, q.uvMin.y}, q.color});
        vertices.push_back({{q.max.x, q.min.y, 0}, {q.uvMax.x, q.uvMin.y}, q.color});
        vertices.push_back({{q.max.x, q.max.y, 0}, {q.uvMax.x, q.uvMax.y}, q.color});
        vertices.push_back({{q.min.x, q.max.y, 0}, {q.uvMin.x, q.uvMax.y}, q.color});
    }
    const size_t kept = vertices.size() / 4;
    if (kept == 0) return;
    BindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(TextVertex)),
                 vertices.data(), GL_STREAM_DRAW);
    // Counts the quads that were kept, not those passed in. The sprite vertex array is bound
    // above, so the upload reaches the index buffer DrawTexts uses too.
    if (kept > quadIndexCapacity_) {
        std::vector<uint32_t> indices;
        quadIndexCapacity_ = std::max<size_t>(kept, 1024);
        for (uint32_t q = 0; q < quadIndexCapacity_; ++q) {
            indices.insert(indices.end(), {4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3});
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
                     GL_STATIC_DRAW);
    }
    // A filter that did not compile leaves the picture as it is rather than magenta: it was
    // reported when it was built.
    const bool filtered = filterTexel.x > 0 && !edges_->fallback;
    const Program& program = filtered ? *edges_ : *sprite_;
    UseProgram(program);
    // Maps pixels from the bottom-left to GL's -1 to 1: on a screen 1920 wide, x = 960 lands on 0.
    const Mat4 ortho = glm::ortho(0.0f, static_cast<float>(screenWidth_), 0.0f, static_cast<float>(screenHeight_));
    glUniformMatrix4fv(program.uniforms[kViewProjection], 1, GL_FALSE, glm::value_ptr(ortho));
    if (filtered)
        glUniform2f(program.uniforms[kTexel], filterTexel.x, filterTexel.y);
    else
        glUniform1f(program.uniforms[kCoverage], coverage ? 1.0f : 0.0f);
    stats_.uniformCalls += 2;
    BindTexture(texture);
    SetDepth(false, GL_LESS, true);
    SetCull(false);
    SetBlend(opaque ? Blend::Off : Blend::Alpha);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(kept * 6), GL_UNSIGNED_INT, Offset(0));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(kept * 2);
}

void GlRenderer::Draw(const ScreenFrame& frame) {
    // Stops at `count`, not at the vector's size: batches beyond it hold an earlier frame's quads.
    // Batches are drawn in order, so later ones cover earlier ones.
    for (size_t i = 0; i < frame.count; ++i) {
        const ScreenBatch& b = frame.batches[i];
        if (b.font) {
            DrawScreenText(b.quads, b.font);
        } else {
            DrawScreenQuads(b.quads, b.texture);
        }
    }
}

void GlRenderer::DrawScreenQuads(const std::vector<ScreenQuad>& quads, const std::string& texture) {
    DrawSprites(quads, Texture(texture), false);
}

void GlRenderer::DrawScreenText(const std::vector<ScreenQuad>& quads, const std::shared_ptr<const Font>& font) {
    DrawSprites(quads, FontAtlas(font ? font : Font::BuiltIn()), true);
}

void GlRenderer::DrawScreenRenderTexture(const std::vector<ScreenQuad>& quads,
                                         const std::shared_ptr<RenderTexture>& texture, bool opaque,
                                         bool smoothEdges) {
    if (!texture) return;
    // A render texture's rows run from the bottom, as GL draws them.
    std::vector<ScreenQuad> flipped = quads;
    // Quads are written for images whose v runs downwards; swapping the two v values turns the
    // picture upright. It is done on a copy, as the caller's quads are const.
    for (ScreenQuad& q : flipped) std::swap(q.uvMin.y, q.uvMax.y);
    const Target& t = TargetFor(texture);
    // Averages the samples into `color`, which is what gets drawn next; without samples this does
    // nothing. DrawSprites binds the screen again afterwards.
    t.Resolve();
    // The size of one texel in texture coordinates, 1/512 for a width of 512. Zero tells
    // DrawSprites to use the plain sprite program.
    const Vec2 texel = smoothEdges ? Vec2{1.0f / static_cast<float>(t.width), 1.0f / static_cast<float>(t.height)} : Vec2{0};
    DrawSprites(flipped, t.color, false, opaque, texel);
}

Image GlRenderer::ReadScreen() const {
    Image img;
    img.width = screenWidth_;
    img.height = screenHeight_;
    img.channels = 4;
    img.pixels.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
    context_.MakeCurrent();
    BindFinishedScreen();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    // GL returns the bottom row first, while images here start at the top. ReadScreenPixel does
    // not flip, so its y counts from the bottom.
    img.FlipRows();
    return img;
}

std::array<uint8_t, 4> GlRenderer::ReadScreenPixel(int x, int y) const {
    std::array<uint8_t, 4> pixel{};
    context_.MakeCurrent();
    BindFinishedScreen();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

// Makes the finished picture the source for glReadPixels. A multisampled framebuffer cannot be
// read directly, hence the resolve; the draw side is then set back because Resolve pointed it at
// the averaged copy.
void GlRenderer::BindFinishedScreen() const {
    if (!screen_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    screen_->Resolve();
    // Reads come from the picture; drawing that follows still goes to the screen.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screen_->Finished());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screen_->framebuffer);
}

int GlRenderer::ScreenSamples() const {
    if (screen_) return screen_->samples;
    GLint samples = 0;
    // Describes the framebuffer bound at this moment. GL reports 0 for one without multisampling,
    // which is turned into 1 so that callers can divide by it.
    glGetIntegerv(GL_SAMPLES, &samples);
    return std::max(samples, 1);
}

Result<void> GlRenderer::SaveScreenshot(const std::string& path) const { return WritePng(path, ReadScreen()); }

}  // namespace lootline
