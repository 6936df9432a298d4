#include "engine/platform/desktop/DesktopWindow.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

namespace lootline {

namespace {

// GLFW is process-wide. Once started it stays up until the process ends: starting it again for
// every window would load and unload the GL driver each time, and the driver leaves allocations
// behind in the modules it unloads.
bool g_started = false;

// Set when the display connection broke (the X server went away).
bool g_displayLost = false;

// Xlib ends the process from inside whatever call finds the display connection broken. Where
// Xlib lets us (1.7 and later), the windows report ShouldClose instead and the game quits the
// usual way; Xlib makes later calls on the dead connection do nothing. Both functions are looked
// up at run time, so GLFW builds without X11 and older Xlibs simply keep the old behaviour.
void OnDisplayLost(void*, void*) { g_displayLost = true; }
// Xlib's own handler would print and end the process before the exit handler gets its say.
int OnDisplayBroken(void*) {
    if (!g_displayLost) std::fprintf(stderr, "the display connection broke; closing the game\n");
    g_displayLost = true;
    return 0;
}

void WatchDisplay() {
    using GetDisplay = void* (*)();
    using ExitHandler = void (*)(void*, void*);
    using SetExitHandler = void (*)(void*, ExitHandler, void*);
    using IoHandler = int (*)(void*);
    using SetIoHandler = IoHandler (*)(IoHandler);
    auto get = reinterpret_cast<GetDisplay>(dlsym(RTLD_DEFAULT, "glfwGetX11Display"));
    auto setExit = reinterpret_cast<SetExitHandler>(dlsym(RTLD_DEFAULT, "XSetIOErrorExitHandler"));
    auto setIo = reinterpret_cast<SetIoHandler>(dlsym(RTLD_DEFAULT, "XSetIOErrorHandler"));
    if (!get || !setExit || !setIo) return;
    void* display = get();
    if (!display) return;
    setExit(display, &OnDisplayLost, nullptr);
    setIo(&OnDisplayBroken);
}

bool StartGlfw() {
    if (!g_started) {
        g_started = glfwInit() == GLFW_TRUE;
        if (g_started) WatchDisplay();
    }
    return g_started;
}

// The reason goes in `expected` as the user reads it, after "cannot open a window: ".
Problem Reason(std::string why) { return Problem{"", "", std::move(why)}; }

Problem GlfwProblem(const char* what) {
    const char* description = nullptr;
    glfwGetError(&description);
    return Reason(std::string(what) + (description ? std::string(": ") + description : std::string()));
}

bool HasDisplayVariable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

const char* kNoDisplay = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set); run under xvfb-run -a for a virtual one";

std::string GlString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "?";
}

DesktopWindow* Self(GLFWwindow* w) { return static_cast<DesktopWindow*>(glfwGetWindowUserPointer(w)); }

}  // namespace

Vec2 CursorToPixels(Vec2 cursor, Vec2 windowSize, Vec2 framebufferSize) {
    const Vec2 perUnit{windowSize.x > 0 ? framebufferSize.x / windowSize.x : 1.0f,
                       windowSize.y > 0 ? framebufferSize.y / windowSize.y : 1.0f};
    return {cursor.x * perUnit.x, (windowSize.y - cursor.y) * perUnit.y};
}

Result<void> DesktopWindow::DisplayAvailable() {
    if (!HasDisplayVariable()) return Reason(kNoDisplay);
    if (!StartGlfw()) return GlfwProblem("the windowing system does not start");
    return {};
}

Result<std::unique_ptr<DesktopWindow>> DesktopWindow::Open(int width, int height, const char* title, int samples) {
    if (Result<void> display = DisplayAvailable(); !display) return display.Error();
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    // Smoothed edges where the context offers multisampling; GLFW falls back to none otherwise.
    glfwWindowHint(GLFW_SAMPLES, samples > 1 ? samples : 0);
    // High-DPI: the window grows with the monitor's content scale, and on screens that count in
    // points the framebuffer gets the full resolution.
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    glfwWindowHint(GLFW_COCOA_RETINA_FRAMEBUFFER, GLFW_TRUE);

    std::unique_ptr<DesktopWindow> w(new DesktopWindow());
    w->window_ = glfwCreateWindow(width > 0 ? width : kDefaultWidth, height > 0 ? height : kDefaultHeight,
                                  title ? title : "", nullptr, nullptr);
    if (!w->window_) return GlfwProblem("no window with an OpenGL 3.3 core context");
    glfwSetWindowUserPointer(w->window_, w.get());
    glfwMakeContextCurrent(w->window_);
    glfwSetMouseButtonCallback(w->window_, &OnMouseButton);
    glfwSetCursorPosCallback(w->window_, &OnCursor);
    glfwSetKeyCallback(w->window_, &OnKey);
    w->glDescription_ = GlString(GL_VERSION) + ", " + GlString(GL_RENDERER);
    return w;
}

DesktopWindow::~DesktopWindow() {
    // On a lost display there is nothing left to destroy, and the driver would trip over it.
    if (window_ && !g_displayLost) glfwDestroyWindow(window_);
}

bool DesktopWindow::ShouldClose() const { return g_displayLost || glfwWindowShouldClose(window_) != 0; }

void DesktopWindow::MakeCurrent() { glfwMakeContextCurrent(window_); }

int DesktopWindow::FramebufferWidth() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    return w;
}
int DesktopWindow::FramebufferHeight() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    return h;
}
int DesktopWindow::WindowWidth() const {
    int w = 0, h = 0;
    glfwGetWindowSize(window_, &w, &h);
    return w;
}
int DesktopWindow::WindowHeight() const {
    int w = 0, h = 0;
    glfwGetWindowSize(window_, &w, &h);
    return h;
}

Vec2 DesktopWindow::CursorPixels(double x, double y) const {
    int ww = 0, wh = 0, fw = 0, fh = 0;
    glfwGetWindowSize(window_, &ww, &wh);
    glfwGetFramebufferSize(window_, &fw, &fh);
    return CursorToPixels({static_cast<float>(x), static_cast<float>(y)},
                          {static_cast<float>(ww), static_cast<float>(wh)},
                          {static_cast<float>(fw), static_cast<float>(fh)});
}

void DesktopWindow::OnMouseButton(GLFWwindow* w, int button, int action, int) {
    DesktopWindow* self = Self(w);
    if (!self || button != GLFW_MOUSE_BUTTON_LEFT) return;
    // Where the last motion left the cursor; asked of the system only before any motion came.
    if (!self->cursorKnown_) {
        double x = 0, y = 0;
        glfwGetCursorPos(w, &x, &y);
        self->cursor_ = self->CursorPixels(x, y);
        self->cursorKnown_ = true;
    }
    const Vec2 at = self->cursor_;
    if (action == GLFW_PRESS) {
        self->held_ = true;
        self->events_.push_back({Event::Down, at, 0});
    } else if (action == GLFW_RELEASE && self->held_) {
        self->held_ = false;
        self->events_.push_back({Event::Move, at, 0});
        self->events_.push_back({Event::Up, at, 0});
    }
}

void DesktopWindow::OnCursor(GLFWwindow* w, double x, double y) {
    DesktopWindow* self = Self(w);
    if (!self) return;
    self->cursor_ = self->CursorPixels(x, y);
    self->cursorKnown_ = true;
    self->events_.push_back({Event::Move, self->cursor_, 0});
}

void DesktopWindow::OnKey(GLFWwindow* w, int key, int, int action, int) {
    DesktopWindow* self = Self(w);
    if (!self || action != GLFW_PRESS) return;
    if (key == GLFW_KEY_ESCAPE) self->events_.push_back({Event::Key, Vec2(0), kKeyEscape});
}

void DesktopWindow::PollInput(InputState& input) {
    if (g_displayLost) return;
    glfwPollEvents();
    input.SetScreenSize(FramebufferWidth(), FramebufferHeight());
    // A point is a screen unit of the window; a minimised window (no size) keeps the last ratio.
    if (const int w = WindowWidth(); w > 0) input.SetPixelsPerPoint(static_cast<float>(FramebufferWidth()) / static_cast<float>(w));
    input.Feed(events_);
    events_.clear();
}

void DesktopWindow::Present() {
    if (!g_displayLost) glfwSwapBuffers(window_);
}

void DesktopWindow::PaceFrame(const Application& app) {
    const int interval = app.VSyncCount() > 0 ? app.VSyncCount() : 0;
    if (interval != swapInterval_ && !g_displayLost) {
        glfwMakeContextCurrent(window_);
        glfwSwapInterval(interval);
        swapInterval_ = interval;
    }
    pacer_.Wait(app.TargetFrameRate());
}

}  // namespace lootline
