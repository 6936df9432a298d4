// Draws whatever a scene holds: every active camera in order (render-texture cameras first, then
// by depth), then the scene's UI layer over the 3D view. Reached by the app only.
//
// A camera with a render texture draws into it; when no camera draws to the screen, the first
// render texture is shown over the whole screen (a game that draws its world into a texture
// still shows it).
#pragma once

#include <functional>
#include <vector>

#include "engine/render/RenderFrame.h"
#include "engine/render/ScreenFrame.h"
#include "engine/render/gl/Renderer.h"
#include "engine/scene/Scene.h"

namespace lootline {

class SceneRenderer {
public:
    // Without a renderer only Prepare works (headless measurements).
    explicit SceneRenderer(GlRenderer* renderer = nullptr) : renderer_(renderer) {}

    // One frame on a screen of width x height pixels.
    void Render(Scene& scene, int width, int height);
    // The frames built for the last Render, in drawing order (tests, benchmarks).
    const std::vector<RenderFrame>& Frames() const { return frames_; }

    // The CPU side only: builds the cameras' frames and the UI's without drawing (benchmarks).
    void Prepare(Scene& scene);

    // Called on each camera's frame after it is built, before it is drawn: the app adds what the
    // scene does not hold (the authoring markers of --gizmos).
    std::function<void(RenderFrame&)> decorate;

private:
    GlRenderer* renderer_;
    std::vector<RenderFrame> frames_;
    size_t frameCount_ = 0;
    ScreenFrame ui_;
};

}  // namespace lootline
