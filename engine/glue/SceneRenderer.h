// Draws whatever a scene holds: every active camera in order (render-texture cameras first, then
// by depth), then the scene's UI layer over the 3D view. Reached by the app only.
//
// A camera with a render texture draws into it; when no camera draws to the screen, the first
// render texture is shown over the whole screen (a game that draws its world into a texture
// still shows it).
//
// With `sceneScale` under 1 the cameras that draw to the screen draw into a picture of that
// fraction of the screen's pixels instead, which is then shown over the whole screen, and the UI
// is drawn over it at the screen's own pixels: a page that lowers its drawing cost keeps its text
// and buttons sharp. Camera poses, screen positions and the UI stay in the screen's pixels. With
// `edgeFilter` the 3D picture is drawn into such a picture at any scale and goes to the screen
// through the edge filter.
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

    // The 3D picture's pixels per screen pixel, in (0, 1]; 1 (the desktop, headless): the cameras
    // draw straight to the screen.
    float sceneScale = 1;
    // Smooths the 3D picture's edges with one filter pass as it is copied to the screen (the
    // UI is drawn after it, untouched): the window's and the page's smoothing, far cheaper on a
    // software GL than multisampling.
    bool edgeFilter = false;

private:
    GlRenderer* renderer_;
    std::vector<RenderFrame> frames_;
    size_t frameCount_ = 0;
    ScreenFrame ui_;
    std::shared_ptr<RenderTexture> scene_;  // the 3D picture under a sceneScale below 1
    RenderFrame clearScene_;                // clears it when no camera covers it
    int screenSamples_ = -1;                // the screen's samples per pixel; -1: not asked yet
};

}  // namespace lootline
