// The desktop window: a resizable GLFW window with an OpenGL 3.3 core context, the mouse standing
// in for the finger, and frame pacing. Reached by the app only.
//
//   Result<std::unique_ptr<DesktopWindow>> window = DesktopWindow::Open(540, 960, "Lootline");
//   if (!window) ... window.Error().expected says why (no display, no GL 3.3)
//   while (!window->ShouldClose() && !app.QuitRequested()) {
//       window->PollInput(scene.Input());   // events since the last frame; screen = framebuffer
//       scene.StepFrame(dt);  draw into the default framebuffer, FramebufferWidth/Height() big;
//       window->Present();  scene.EndFrame();
//       window->PaceFrame(app);             // 120 fps with vsync off: sleeps, then yields briefly
//   }
//   scene.NotifyQuit();                      // closing the window is quitting
//
// Input: the left mouse button is the touch (press, drag, release), positions in framebuffer
// pixels from the bottom-left, so they match the screen size on high-DPI screens, where the
// framebuffer has more pixels than the window has screen units; a point is a screen unit (the
// input's pixels per point are framebuffer pixels per unit). Escape goes in as kKeyEscape.
// When the window loses focus while the button is down, GLFW releases it, so the touch ends
// there instead of sticking. Other buttons are ignored.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Problem.h"
#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/platform/desktop/FramePacer.h"

struct GLFWwindow;

namespace lootline {

class DesktopWindow {
public:
    static constexpr int kDefaultWidth = 540;   // screen units; portrait like a phone
    static constexpr int kDefaultHeight = 960;

    // Whether a window can be opened: DISPLAY or WAYLAND_DISPLAY is set and GLFW starts on it.
    // Else the Problem's `expected` is the reason as the user reads it ("no display (neither
    // DISPLAY nor ...); run under xvfb-run -a for a virtual one").
    static Result<void> DisplayAvailable();
    // Opens a window of this size in screen units, with its GL context current on this thread;
    // the Problem (reason in `expected`, as above) when there is no display or no GL 3.3.
    // samples: multisampled edges (4 by default; 1 or less: none). GLFW draws plain where the
    // context offers no multisampling.
    static Result<std::unique_ptr<DesktopWindow>> Open(int width, int height, const char* title, int samples = 4);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // The player closed the window (or it was lost): the game should quit.
    bool ShouldClose() const;
    // Hands the events since the last call to `input` and sets its screen size to the framebuffer.
    void PollInput(InputState& input);
    // Shows the frame drawn into the default framebuffer.
    void Present();
    // Applies the vsync count, then waits until the next frame is due at the target frame rate
    // (no wait for a target of 0 or less). The target is honoured with vsync on as well, which
    // keeps a display without real vsync (Xvfb) from running flat out.
    void PaceFrame(const Application& app);
    void MakeCurrent();

    int FramebufferWidth() const;
    int FramebufferHeight() const;
    int WindowWidth() const;  // screen units
    int WindowHeight() const;
    // GL_VERSION and GL_RENDERER of the context, for the log.
    const std::string& GlDescription() const { return glDescription_; }
    GLFWwindow* Handle() const { return window_; }

private:
    using Event = InputEvent;
    DesktopWindow() = default;
    static void OnMouseButton(GLFWwindow* w, int button, int action, int mods);
    static void OnCursor(GLFWwindow* w, double x, double y);
    static void OnKey(GLFWwindow* w, int key, int scancode, int action, int mods);
    Vec2 CursorPixels(double x, double y) const;

    GLFWwindow* window_ = nullptr;
    std::vector<Event> events_;
    bool held_ = false;
    Vec2 cursor_{0};  // framebuffer pixels from the bottom-left
    bool cursorKnown_ = false;
    int swapInterval_ = -1;
    FramePacer pacer_;
    std::string glDescription_;
};

// A cursor position in screen units from the window's top-left, as framebuffer pixels from its
// bottom-left.
Vec2 CursorToPixels(Vec2 cursor, Vec2 windowSize, Vec2 framebufferSize);

}  // namespace lootline
