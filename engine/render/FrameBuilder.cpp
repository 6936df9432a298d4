/*
 * Turns the scene's registered render components into flat draw lists that one camera's drawing
 * can walk. The caller takes cameras from CamerasInOrder and runs BuildFrame for each, which fills
 * in the view and lighting first, then meshes, lines and texts, and sorts last. Meshes become one
 * draw per material slot, while ribbons and glyphs are appended to vertex arrays shared by the
 * whole frame and are found again by ranges. Only meshes are tested against the view. Draws hold
 * plain pointers to materials, so those must outlive the frame's use.
 */
#include "engine/render/FrameBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/SceneLighting.h"
#include "engine/render/Text3D.h"

namespace lootline {

namespace {

// The side planes of the view in the camera's own frame, for bounding spheres.
struct Frustum {
    Vec3 position{0};
    Quat inverse{1, 0, 0, 0};
    // Unit normals pointing out of the view, in the order top, bottom, right, left. Each plane
    // passes through the camera, so a dot product with a point in the camera's frame is its signed
    // distance, positive outside.
    Vec3 planes[4];
    float nearClip = 0, farClip = 0;

    explicit Frustum(const CameraPose& p) : position(p.position), inverse(glm::inverse(p.rotation)) {
        // Half the vertical angle in radians: 60 degrees gives 30 degrees, about 0.524. The clamp
        // keeps the tangent below finite and positive, since it would blow up at 180 degrees.
        const float a = std::clamp(p.fieldOfView, 0.01f, 179.9f) * 3.14159265f / 360;
        // The aspect scales the tangent, not the angle: 30 degrees at an aspect of 1.78 gives
        // about 45.7 degrees to each side.
        const float b = std::atan(std::tan(a) * p.Aspect());
        planes[0] = {0, std::cos(a), -std::sin(a)};
        planes[1] = {0, -std::cos(a), -std::sin(a)};
        planes[2] = {std::cos(b), 0, -std::sin(b)};
        planes[3] = {-std::cos(b), 0, -std::sin(b)};
        nearClip = p.nearClip;
        farClip = p.farClip;
    }
    // Tests the sphere around the box, so the answer errs towards visible: something just outside
    // a corner of the view may pass. Empty bounds are never seen.
    bool Sees(const Bounds& b) const {
        if (b.Empty()) return false;
        const Vec3 c = inverse * (b.Center() - position);
        // Half the box's diagonal: a 2 x 2 x 2 box gets a radius of about 1.73. Rotating into the
        // camera's frame leaves it unchanged.
        const float r = glm::length(b.Size()) * 0.5f;
        if (c.z + r < nearClip || c.z - r > farClip) return false;
        for (const Vec3& n : planes) {
            if (glm::dot(n, c) > r) return false;
        }
        return true;
    }
};

// Static because line draws keep its address after BuildFrame returns.
const Material& PlainLine() {
    static const Material m = [] {
        Material x;
        x.name = "plain line";
        x.lit = false;
        return x;
    }();
    return m;
}

const std::shared_ptr<const Mesh>& StandInBox() {
    static const std::shared_ptr<const Mesh> box = std::make_shared<const Mesh>(MakeBox());
    return box;
}

// A SceneLighting service wins outright. Without one, the first enabled directional light in
// registry order sets direction, colour and intensity, and with neither the defaults of Lighting
// stand.
Lighting SceneLight(const Scene& scene) {
    if (const SceneLighting* l = scene.FindService<SceneLighting>()) return l->Current();
    Lighting values;
    const RenderRegistry* registry = RenderRegistry::Of(scene);
    if (!registry) return values;
    for (DirectionalLight* d : registry->Lights()) {
        if (!d->Enabled()) continue;
        values.lightDirection = d->Xform().Forward();
        values.lightColor = d->color;
        values.lightIntensity = d->intensity;
        break;
    }
    return values;
}

}  // namespace

std::vector<Camera*> CamerasInOrder(const Scene& scene) {
    std::vector<Camera*> cameras;
    const RenderRegistry* registry = RenderRegistry::Of(scene);
    if (!registry) return cameras;
    for (Camera* c : registry->Cameras()) {
        if (c->Enabled()) cameras.push_back(c);
    }
    // Stable, so cameras of equal depth keep their registry order from frame to frame.
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) {
        const bool at = a->targetTexture != nullptr, bt = b->targetTexture != nullptr;
        if (at != bt) return at;
        return a->depth < b->depth;
    });
    return cameras;
}

void BuildFrame(const Scene& scene, const Camera& camera, RenderFrame& frame) {
    frame.Clear();
    frame.view.pose = camera.Pose();
    frame.view.clearColor = camera.backgroundColor;
    frame.view.clearColorBuffer = camera.clearColor;
    frame.view.target = camera.targetTexture;
    frame.lighting = SceneLight(scene);
    // Built from the pose stored above, so the view must be filled in first.
    const Frustum frustum(frame.view.pose);
    const Vec3 eye = frame.view.pose.position;
    const Vec3 forward = frame.view.pose.Forward();
    const int seeThrough = Layers::IndexOf(kSeeThroughLayer);
    static const RenderRegistry kNothing;
    const RenderRegistry* found = RenderRegistry::Of(scene);
    const RenderRegistry& registry = found ? *found : kNothing;

    for (MeshRenderer* r : registry.MeshRenderers()) {
        if (!r->Enabled() || !r->mesh) continue;
        // A mesh that failed to load is drawn as a box with the fallback material, in a single
        // slot, and is culled by the box's bounds.
        const bool standIn = !r->mesh->loadError.empty();
        const Mesh& drawn = standIn ? *StandInBox() : *r->mesh;
        const Bounds& world = r->CachedWorldBounds(drawn);
        if (!frustum.Sees(world)) continue;
        MeshDraw d;
        if (standIn) {
            d.mesh = StandInBox();
        } else {
            d.mesh = r->mesh;
        }
        d.model = r->Xform().LocalToWorld();
        d.throughWalls = r->Owner().LayerIndex() == seeThrough;
        // Depth along the view direction, not straight-line distance, measured once at the bounds'
        // centre and shared by all slots of the renderer.
        d.distance = glm::dot(world.Center() - eye, forward);
        const int slots = standIn ? 1 : drawn.SubMeshCount();
        for (int s = 0; s < slots; ++s) {
            d.subMesh = s;
            // The shadow pass flattens the whole mesh: one caster a renderer, not one a part.
            d.castsShadow = r->castShadows && s == 0;
            // A slot without a material still draws: with three submeshes and two materials, slot
            // 2 takes the fallback.
            const Material* m = standIn || static_cast<size_t>(s) >= r->materials.size() ||
                                        !r->materials[static_cast<size_t>(s)]
                                    ? &Material::Fallback()
                                    : r->materials[static_cast<size_t>(s)].get();
            d.material = m;
            (m->transparent ? frame.transparent : frame.opaque).push_back(d);
        }
    }

    std::vector<Vec3> points;
    std::vector<LineDraw> transparentLines;
    for (LineRenderer* l : registry.LineRenderers()) {
        if (!l->Enabled() || l->points.size() < 2) continue;
        l->WorldPoints(points);
        const Material* m = l->material ? l->material.get() : &PlainLine();
        RibbonStyle style;
        style.width = l->width;
        style.widthCurve = &l->widthCurve;
        style.gradient = &l->colorGradient;
        // The ribbon's range is whatever BuildRibbon adds: 36 indices before and 54 after give a
        // draw starting at 36 with 18 indices.
        const auto first = static_cast<uint32_t>(frame.lineIndices.size());
        BuildRibbon(points, style, eye, frame.lineVertices, frame.lineIndices);
        LineDraw draw{m, first, static_cast<uint32_t>(frame.lineIndices.size()) - first};
        (m->transparent ? transparentLines : frame.lines).push_back(draw);
    }
    // Transparent ribbons wait in their own list so that they follow every opaque one.
    frame.lines.insert(frame.lines.end(), transparentLines.begin(), transparentLines.end());

    std::vector<GlyphQuad> glyphs;
    for (Text3D* t : registry.Texts()) {
        if (!t->Enabled() || t->text.empty()) continue;
        glyphs.clear();
        t->Layout(glyphs);
        if (glyphs.empty()) continue;
        const Mat4& model = t->Xform().LocalToWorld();
        const std::shared_ptr<const Font>& font = t->LoadedFont();
        // Counts quads, not vertices, which holds only while each glyph pushes exactly four
        // vertices.
        const auto firstQuad = static_cast<uint32_t>(frame.textVertices.size() / 4);
        for (const GlyphQuad& g : glyphs) {
            // The atlas's v runs down the glyph: a quad's lower edge takes uvMax.y.
            auto at = [&](float x, float y) { return Vec3(model * Vec4(x, y, 0, 1)); };
            frame.textVertices.push_back({at(g.min.x, g.min.y), {g.uvMin.x, g.uvMax.y}, t->color});
            frame.textVertices.push_back({at(g.max.x, g.min.y), {g.uvMax.x, g.uvMax.y}, t->color});
            frame.textVertices.push_back({at(g.max.x, g.max.y), {g.uvMax.x, g.uvMin.y}, t->color});
            frame.textVertices.push_back({at(g.min.x, g.max.y), {g.uvMin.x, g.uvMin.y}, t->color});
        }
        const auto count = static_cast<uint32_t>(glyphs.size());
        // A text joins the previous batch when it has the same font and its quads follow directly:
        // a batch of quads 0 to 4 and a text of 3 quads starting at 5 become one batch of 8.
        // Colour and position are stored per vertex, so differing ones do not split a batch.
        if (!frame.texts.empty() && frame.texts.back().font == font &&
            frame.texts.back().firstQuad + frame.texts.back().quadCount == firstQuad) {
            frame.texts.back().quadCount += count;
        } else {
            frame.texts.push_back({font, firstQuad, count});
        }
    }
    frame.Sort();
}

}  // namespace lootline
