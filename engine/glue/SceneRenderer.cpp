/*
 * Turns a scene into one finished screen. Prepare builds a frame for each camera and one for the
 * UI, and Render then clears the screen if needed, draws the frames in that same order and puts
 * the UI on last.
 */
#include "engine/glue/SceneRenderer.h"

#include "engine/render/FrameBuilder.h"
#include "engine/ui/UiFrame.h"

namespace lootline {

void SceneRenderer::Prepare(Scene& scene) {
    const std::vector<Camera*> cameras = CamerasInOrder(scene);
    // The list grows but does not shrink; frameCount_ tells how many entries belong to this call,
    // and Render's loops stop there.
    if (frames_.size() < cameras.size()) frames_.resize(cameras.size());
    frameCount_ = cameras.size();
    for (size_t i = 0; i < cameras.size(); ++i) {
        BuildFrame(scene, *cameras[i], frames_[i]);
        if (decorate) decorate(frames_[i]);
    }
    BuildUiFrame(scene, ui_);
}

void SceneRenderer::Render(Scene& scene, int width, int height) {
    Prepare(scene);
    if (renderer_ == nullptr) return;
    GlRenderer& renderer = *renderer_;
    // A first camera that clears the whole screen makes clearing it beforehand wasted work.
    bool covered = false;
    for (size_t i = 0; i < frameCount_ && !covered; ++i) {
        const RenderView& v = frames_[i].view;
        // Only the first camera without a texture decides. On a 1280x720 screen its clear counts
        // as covering at 1280 pixels wide from x 0, but not at 640.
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
    if (!screenDrawn && firstTexture) {
        renderer.DrawScreenRenderTexture(
            {ScreenQuad{{0, 0}, {static_cast<float>(width), static_cast<float>(height)}, {0, 1}, {1, 0}, {}}},
            firstTexture);
    }
    renderer.Draw(ui_);
}

}  // namespace lootline
