// The web window: the page's canvas with a WebGL 2 context, a finger or the mouse as the pointer,
// and the browser's animation-frame loop. Reached by the app only.
//
//   Result<std::unique_ptr<WebCanvas>> canvas = WebCanvas::Open("#canvas");  // a Problem without WebGL 2
//   RunAnimationFrames(app, [&](double seconds) {       // once per frame the browser draws
//       canvas->PollInput(scene.Input());               // also follows the page's size
//       scene.StepFrame(dt);  draw into the default framebuffer;  scene.EndFrame();
//       return !app.QuitRequested();                    // false ends the loop
//   });
//
// Size: the page lays the canvas out (CSS); its drawing buffer follows that size times a ratio,
// checked every frame, so it stays sharp on phones and after a turn or resize. The ratio is the
// device pixel ratio held to at most 2; the 3D picture's ratio is lowered while frames run long
// (RenderScale, fed by FrameTook), down to 0.5, and `PinRatio` holds one instead (tests,
// measurements). The buffer itself, where the screens' text and buttons are drawn, stays at
// min(held ratio, kUiRatioPerScene x the 3D ratio): the 3D picture is drawn at `SceneScale()` of
// the buffer's pixels and stretched over it, so the text stays sharper than the picture under it.
// A buffer larger than the context can draw (MAX_RENDERBUFFER_SIZE, MAX_VIEWPORT_DIMS: a huge
// window at a ratio of 2) is scaled down to fit, keeping its shape; the browser stretches it.
//
// Input: the first finger that touches is the pointer until it lifts; other fingers are ignored
// meanwhile. The left mouse button works the same way (a release outside the canvas still counts).
// Positions are drawing-buffer pixels from the bottom-left, like the screen size, converted when
// the frame takes them, so that they match the buffer of that frame; a point is a CSS pixel (the
// input's pixels per point are the buffer's pixels per CSS pixel), so steering, which is measured
// in points, does not change with the ratio. Escape goes in as kKeyEscape.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Problem.h"
#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/platform/RenderScale.h"

namespace lootline {

class WebCanvas {
public:
    // `selector` is the canvas's CSS selector ("#canvas"). Without a WebGL 2 context the Problem's
    // `expected` is the reason as the user reads it ("this browser gives no WebGL 2 context for
    // #canvas").
    static Result<std::unique_ptr<WebCanvas>> Open(const std::string& selector);
    ~WebCanvas();
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    // Matches the drawing buffer to the page, then hands the events since the last call to
    // `input` and sets its screen size to the drawing buffer and its pixels per point.
    void PollInput(InputState& input);
    // The time between the last two drawn frames, in seconds: it lowers or raises the ratio.
    void FrameTook(double seconds);
    // Draws at this many pixels per CSS pixel from the next frame on, whatever the frame times
    // (held to 0.1..4; 0 or less lets the frame times decide again).
    void PinRatio(double ratio);
    // Seconds a frame may take before the ratio steps down (default 1/45).
    void SetFrameBudget(double seconds) { scale_.SetBudget(seconds); }
    // Pixels per CSS pixel the buffer is drawn at now (after fitting it to the context): the UI's.
    double Ratio() const { return cssWidth_ > 0 ? width_ / cssWidth_ : 0; }
    // Pixels per CSS pixel of the 3D picture (before fitting): the frame times' ratio or the pinned one.
    double SceneRatio() const { return pinned_ > 0 ? pinned_ : scale_.Ratio(); }
    // The 3D picture's pixels per buffer pixel, in (0, 1].
    float SceneScale() const { return sceneScale_; }
    // The buffer's ratio at most this many times the 3D picture's: on a software GL short of
    // cores a buffer at the full ratio over a 3D picture at 0.5 fell under 45 frames a second.
    static constexpr double kUiRatioPerScene = 2;
    const RenderScale& Scale() const { return scale_; }
    int FramebufferWidth() const { return width_; }
    int FramebufferHeight() const { return height_; }
    // GL_VERSION and GL_RENDERER of the context, for the log.
    const std::string& GlDescription() const { return glDescription_; }

    // Event side (the browser's callbacks). Positions in CSS pixels from the canvas's top-left.
    void FingerDown(int id, double x, double y);
    void FingerMove(int id, double x, double y);
    void FingerUp(int id, double x, double y);
    void MouseDown(double x, double y);
    void MouseMove(double x, double y);
    void MouseUp(double x, double y);
    void EscapeDown();

private:
    using Event = InputEvent;
    WebCanvas() = default;
    void FollowPageSize();

    std::string selector_;
    std::vector<Event> events_;  // positions in CSS pixels from the canvas's top-left until polled
    int finger_ = -1;           // identifier of the touch that steers; -1: none
    bool mouseHeld_ = false;
    double cssWidth_ = 0, cssHeight_ = 0;
    int width_ = 0, height_ = 0;  // drawing buffer
    RenderScale scale_;
    double pinned_ = 0;  // a ratio held by PinRatio; 0: none
    float sceneScale_ = 1;
    int maxWidth_ = 4096, maxHeight_ = 4096;  // what the context draws (asked of it at Open)
    intptr_t context_ = 0;
    std::string glDescription_;
};

// A drawing buffer of `width` x `height` scaled down, shape kept, to at most `maxWidth` x
// `maxHeight` (unchanged when it fits); never below 1 x 1.
void FitDrawingBuffer(int& width, int& height, int maxWidth, int maxHeight);

// CSS pixels from the canvas's top-left as drawing-buffer pixels from its bottom-left.
Vec2 PageToPixels(Vec2 css, Vec2 cssSize, Vec2 bufferSize);

// Calls `frame` (with the page's clock in seconds) on each animation frame of the browser until it
// answers false. With a target frame rate the loop skips frames that come too early for it; a
// browser draws at most at its display's rate, so higher targets mean every frame.
void RunAnimationFrames(const Application& app, std::function<bool(double seconds)> frame);

}  // namespace lootline
