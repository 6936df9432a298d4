#include "engine/glue/SceneRenderer.h"

#include <cmath>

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
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    // A first camera that clears the whole screen makes clearing it beforehand wasted work.
    bool covered = false, toScreen = false;
    for (size_t i = 0; i < frameCount_; ++i) {
        const RenderView& v = frames_[i].view;
        if (v.target) continue;
        if (!toScreen)
            covered = v.clearColorBuffer && v.pose.pixels.x <= 0 && v.pose.pixels.y <= 0 &&
                      v.pose.pixels.x + v.pose.pixels.width >= fw && v.pose.pixels.y + v.pose.pixels.height >= fh;
        toScreen = true;
    }
    const bool lowered = sceneScale > 0 && sceneScale < 1;
    // The edge filter reads the finished 3D picture: it is drawn into a texture of its own too.
    const bool scaled = toScreen && (lowered || edgeFilter);
    if (scaled) {
        const float scale = lowered ? sceneScale : 1.0f;
        if (!scene_) scene_ = std::make_shared<RenderTexture>();
        scene_->SetSize(static_cast<int>(std::lround(fw * scale)), static_cast<int>(std::lround(fh * scale)));
        const float sx = static_cast<float>(scene_->width) / fw, sy = static_cast<float>(scene_->height) / fh;
        for (size_t i = 0; i < frameCount_; ++i) {
            RenderView& v = frames_[i].view;
            if (v.target) continue;
            v.target = scene_;
            v.pose.pixels = {v.pose.pixels.x * sx, v.pose.pixels.y * sy, v.pose.pixels.width * sx, v.pose.pixels.height * sy};
        }
    }
    // Scaled, the picture is copied over the whole screen, so the screen needs no clearing.
    renderer.BeginScreen(width, height, !covered && !scaled);
    if (scaled) {
        // Smoothed as the screen would have smoothed it (asked once: a query waits for the GL).
        if (screenSamples_ < 0) screenSamples_ = renderer.ScreenSamples();
        scene_->samples = screenSamples_;
    }
    if (scaled && !covered) {
        clearScene_.view.target = scene_;
        clearScene_.view.clearColor = {0, 0, 0, 1};
        clearScene_.view.pose.pixels = {0, 0, static_cast<float>(scene_->width), static_cast<float>(scene_->height)};
        renderer.Draw(clearScene_);
    }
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
    const ScreenQuad whole{{0, 0}, {fw, fh}, {0, 1}, {1, 0}, {}};
    if (scaled) {
        renderer.DrawScreenRenderTexture({whole}, scene_, true, edgeFilter);
    } else if (!screenDrawn && firstTexture) {
        renderer.DrawScreenRenderTexture({whole}, firstTexture);
    }
    renderer.Draw(ui_);
}

}  // namespace lootline
