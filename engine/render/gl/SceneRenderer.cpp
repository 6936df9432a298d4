/*
 * Turns a scene into draw calls in two phases: Prepare fills lists on the CPU, and Render runs
 * Prepare and then hands those lists to the renderer. Each camera fills one slot of frames_, and
 * the UI draw list is folded into batches in ui_. Both outlive the call so that their slots can be
 * reused, which means only the first frameCount_ and uiCount_ entries belong to the current frame.
 * The UI is submitted after the cameras, so it lies on top.
 */
#include "engine/render/gl/SceneRenderer.h"

#include "engine/render/AssetRoot.h"
#include "engine/render/FrameBuilder.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"

namespace lootline {

namespace {

std::shared_ptr<const Font> UiFont(const std::string& asset, Log& log) {
    if (asset.empty()) return Font::Load(Font::kDefaultPath, log);
    std::string file, problem;
    if (!RenderAssetFile(asset, file, problem)) {
        log.WarnOnce("font:" + asset, "font " + problem + "; using the built-in font");
        return Font::BuiltIn();
    }
    return Font::Load(file, log);
}

}  // namespace

void SceneRenderer::Prepare(Scene& scene) {
    const std::vector<Camera*> cameras = CamerasInOrder(scene);
    // The list only grows: after three cameras and then one, it still has three slots while
    // frameCount_ is 1, so loops must stop at frameCount_.
    if (frames_.size() < cameras.size()) frames_.resize(cameras.size());
    frameCount_ = cameras.size();
    for (size_t i = 0; i < cameras.size(); ++i) BuildFrame(scene, *cameras[i], frames_[i]);
    PrepareUi(scene);
}

void SceneRenderer::PrepareUi(Scene& scene) {
    std::vector<UiDrawItem> items;
    CollectUiDrawList(scene, items);
    uiCount_ = 0;
    Log& log = scene.GetLog();
    auto batchFor = [&](const std::string& texture, const std::shared_ptr<const Font>& font) -> UiBatch& {
        // Neighbours with one texture (or one font) share a draw call; order is kept.
        if (uiCount_ > 0) {
            UiBatch& last = ui_[uiCount_ - 1];
            // With no font on either side the textures decide; with a shared font the texture is
            // ignored. Images using A, A, B, A give three batches, because joining the last A to
            // the first two would draw it beneath B.
            if (last.font == font && (font || last.texture == texture)) return last;
        }
        if (ui_.size() <= uiCount_) ui_.emplace_back();
        UiBatch& b = ui_[uiCount_++];
        // A reused slot still holds an earlier frame's quads, so all three fields are set afresh.
        b.quads.clear();
        b.texture = texture;
        b.font = font;
        return b;
    };
    for (const UiDrawItem& item : items) {
        if (item.image != nullptr) {
            batchFor(item.image->texture, nullptr)
                .quads.push_back({item.rect.min, item.rect.max, {0, 1}, {1, 0}, item.image->color});
        } else if (item.text != nullptr && !item.text->text.empty()) {
            std::shared_ptr<const Font> font = UiFont(item.text->font, log);
            glyphs_.clear();
            item.text->LayoutIn(*font, item.rect, item.scale, glyphs_);
            UiBatch& b = batchFor({}, font);
            for (const GlyphQuad& g : glyphs_) {
                b.quads.push_back({g.min, g.max, {g.uvMin.x, g.uvMax.y}, {g.uvMax.x, g.uvMin.y}, item.text->color});
            }
        }
    }
}

void SceneRenderer::Render(Scene& scene, int width, int height) {
    Prepare(scene);
    if (renderer_ == nullptr) return;
    GlRenderer& renderer = *renderer_;
    // A first camera that clears the whole screen makes clearing it beforehand wasted work.
    bool covered = false;
    // Only the first camera that draws to the screen counts: a later one would clear too late,
    // after earlier drawing had landed on uncleared pixels. For an 800 by 600 screen, a viewport
    // starting at x = 10 leaves a strip and does not cover.
    for (size_t i = 0; i < frameCount_ && !covered; ++i) {
        const RenderView& v = frames_[i].view;
        if (v.target) continue;
        covered = v.clearColorBuffer && v.pose.pixels.x <= 0 && v.pose.pixels.y <= 0 &&
                  v.pose.pixels.x + v.pose.pixels.width >= static_cast<float>(width) &&
                  v.pose.pixels.y + v.pose.pixels.height >= static_cast<float>(height);
        break;
    }
    renderer.BeginScreen(width, height, !covered);
    bool screenDrawn = false;
    std::shared_ptr<RenderTexture> firstTexture;
    for (size_t i = 0; i < frameCount_; ++i) {
        renderer.Draw(frames_[i]);
        if (frames_[i].view.target) {
            if (!firstTexture) firstTexture = frames_[i].view.target;
        } else {
            screenDrawn = true;
        }
    }
    // When every camera draws into a texture, the first of those textures is stretched over the
    // whole screen. With no cameras at all there is no texture, and the UI goes onto the cleared
    // screen.
    if (!screenDrawn && firstTexture) {
        renderer.DrawScreenRenderTexture(
            {ScreenQuad{{0, 0}, {static_cast<float>(width), static_cast<float>(height)}, {0, 1}, {1, 0}, {}}},
            firstTexture);
    }
    for (size_t i = 0; i < uiCount_; ++i) {
        const UiBatch& b = ui_[i];
        if (b.font) {
            renderer.DrawScreenText(b.quads, b.font);
        } else {
            renderer.DrawScreenQuads(b.quads, b.texture);
        }
    }
}

}  // namespace lootline
