// The desktop window under a real display (xvfb-run -a); skipped without one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/platform/desktop/DesktopWindow.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

// From GLFW's native-access header, which would also want the Xrandr headers for no use here.
extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);
#ifndef GL_GLEXT_PROTOTYPES
// Has to come before glcorearb.h, which declares the GL functions as ordinary prototypes only when
// this is defined. The tests then call them directly, without loading pointers.
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

namespace lootline {
namespace {

void ExpectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

TEST(CursorToPixels, FlipsToTheBottomLeftAndScalesToTheFramebuffer) {
    struct Case {
        Vec2 cursor, window, framebuffer, pixels;
    };
    // The third case has a scale of 1080 / 540 = 2, so x is 100 * 2 = 200 and y is 1920 - 200 * 2
    // = 1520. With a window of size 0 the scale counts as 1, which gives y = 0 - 10 = -10.
    const std::vector<Case> cases = {
        {{0, 0}, {540, 960}, {540, 960}, {0, 960}},          // top-left corner
        {{540, 960}, {540, 960}, {540, 960}, {540, 0}},      // bottom-right corner
        {{100, 200}, {540, 960}, {1080, 1920}, {200, 1520}}, // a screen with two pixels per unit
        {{10, 10}, {0, 0}, {0, 0}, {10, -10}},               // a minimised window: no division by zero
    };
    for (const Case& c : cases) ExpectNear(CursorToPixels(c.cursor, c.window, c.framebuffer), c.pixels);
}

// Puts environment variables back as they were.
class Environment {
public:
    // The value is copied before unsetenv, since the pointer from getenv need not stay valid after
    // it. The name is kept as a bare pointer and must outlive this object, as a string literal
    // does.
    void Unset(const char* name) {
        const char* v = std::getenv(name);
        saved_.push_back({name, v ? std::string(v) : std::string(), v != nullptr});
        unsetenv(name);
    }
    // Runs also when an assertion leaves the test early, so later tests still find their display.
    // A variable that was not set before stays unset.
    ~Environment() {
        for (const auto& s : saved_)
            if (s.present) setenv(s.name, s.value.c_str(), 1);
    }

private:
    struct Saved {
        const char* name;
        std::string value;
        // Tells a variable that was set to an empty string from one that was not set at all.
        bool present;
    };
    std::vector<Saved> saved_;
};

TEST(DesktopWindow, WithoutADisplayNothingOpensAndTheReasonSaysHowToGetOne) {
    Environment env;
    env.Unset("DISPLAY");
    env.Unset("WAYLAND_DISPLAY");
    const Result<void> display = DesktopWindow::DisplayAvailable();
    ASSERT_FALSE(display);
    const std::string why = display.Error().expected;
    EXPECT_NE(why.find("xvfb-run"), std::string::npos) << why;
    const Result<std::unique_ptr<DesktopWindow>> window = DesktopWindow::Open(540, 960, "t");
    ASSERT_FALSE(window);
    // Opening gives the same reason as the query, so a caller that skips the query still learns
    // what to do.
    EXPECT_EQ(window.Error().expected, why);
}

class OpenWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping inside SetUp also keeps the test body from running, so the bodies can rely on
        // an open window.
        if (const Result<void> available = DesktopWindow::DisplayAvailable(); !available)
            GTEST_SKIP() << available.Error().expected;
        Result<std::unique_ptr<DesktopWindow>> opened =
            DesktopWindow::Open(DesktopWindow::kDefaultWidth, DesktopWindow::kDefaultHeight, "test");
        ASSERT_TRUE(opened) << opened.Error().expected;
        window = std::move(*opened);
        // GLFW can hand out its X11 handles only once it is initialised, so this follows the
        // opening of the window.
        display = glfwGetX11Display();
        xwindow = glfwGetX11Window(window->Handle());
        ASSERT_NE(display, nullptr) << "these tests send X11 events";
        // Let the window be mapped before events are sent to it.
        for (int i = 0; i < 20 && !glfwGetWindowAttrib(window->Handle(), GLFW_VISIBLE); ++i) glfwPollEvents();
        XSync(display, False);
        // Takes in whatever the opening itself caused and starts a frame, so each test begins
        // after those events.
        window->PollInput(input);
        input.BeginFrame();
    }

    // Sends a made-up mouse event through the X server, so it takes the same way into GLFW as a
    // real one. Positions are in window units from the top left, as X counts them.
    void Send(int type, int x, int y, unsigned button = Button1, unsigned state = 0) {
        XEvent e{};
        // Motion and button events share their leading fields.
        XButtonEvent& b = e.xbutton;
        b.type = type;
        b.send_event = True;
        b.display = display;
        b.window = xwindow;
        b.root = DefaultRootWindow(display);
        b.time = CurrentTime;
        b.x = b.x_root = x;
        b.y = b.y_root = y;
        b.state = state;
        b.same_screen = True;
        // In a motion event the is_hint field lies where a button event keeps its button, so only
        // the one that fits the type may be written.
        if (type == MotionNotify) {
            e.xmotion.is_hint = NotifyNormal;
            e.xmotion.same_screen = True;
        } else {
            b.button = button;
        }
        XSendEvent(display, xwindow, True, type == MotionNotify ? PointerMotionMask : ButtonPressMask | ButtonReleaseMask,
                   &e);
        // Waits until the server has dealt with the event; without it the next poll could come too
        // early and miss it.
        XSync(display, False);
    }
    void SendKey(KeySym sym) {
        XEvent e{};
        XKeyEvent& k = e.xkey;
        k.type = KeyPress;
        k.send_event = True;
        k.display = display;
        k.window = xwindow;
        k.root = DefaultRootWindow(display);
        k.time = CurrentTime;
        // X events carry key codes, not symbols, so the code is looked up in the server's current
        // keyboard layout.
        k.keycode = XKeysymToKeycode(display, sym);
        k.same_screen = True;
        XSendEvent(display, xwindow, True, KeyPressMask, &e);
        XSync(display, False);
    }
    // One frame of input.
    void Frame() {
        // Polling gathers the events and BeginFrame makes them the state of the new frame, so a
        // test sends first, then calls this, then looks.
        window->PollInput(input);
        input.BeginFrame();
    }

    std::unique_ptr<DesktopWindow> window;
    // Belongs to GLFW's connection, so the fixture never closes it.
    Display* display = nullptr;
    ::Window xwindow = 0;
    InputState input;
};

TEST_F(OpenWindow, IsPortraitWithAGl33CoreContextThatPresents) {
    EXPECT_EQ(window->WindowWidth(), 540);
    EXPECT_EQ(window->WindowHeight(), 960);
    EXPECT_GE(window->FramebufferWidth(), 540);
    EXPECT_GE(window->FramebufferHeight(), 960);
    EXPECT_EQ(input.ScreenWidth(), window->FramebufferWidth());
    EXPECT_EQ(input.ScreenHeight(), window->FramebufferHeight());

    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // Major and minor are joined into one number, so 3.3 gives 33 and 4.1 gives 41, which also
    // passes.
    EXPECT_GE(major * 10 + minor, 33) << window->GlDescription();
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);

    glClearColor(1, 0.5f, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {};
    // Read before Present, because the back buffer's contents are undefined after a swap. Green is
    // 0.5 * 255 = 127.5 and may round either way, hence the tolerance of 1.
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_EQ(px[2], 0);
    window->Present();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OpenWindow, TheLeftButtonIsTheFingerInPixelsFromTheBottomLeft) {
    Send(MotionNotify, 100, 200);
    Send(ButtonPress, 100, 200);
    Frame();
    EXPECT_TRUE(input.PointerPressed());
    // X counts y from the top and the input from the bottom, so 200 becomes 760; the later move to
    // 900 becomes 60.
    ExpectNear(input.PointerPosition(), {100, 960 - 200});

    Send(MotionNotify, 300, 900, Button1, Button1Mask);
    Frame();
    EXPECT_TRUE(input.PointerHeld());
    ExpectNear(input.PointerPosition(), {300, 60});

    // X reports the buttons as they were just before the event, so a release still carries
    // Button1Mask.
    Send(ButtonRelease, 300, 900, Button1, Button1Mask);
    Frame();
    EXPECT_TRUE(input.PointerReleased());
    EXPECT_FALSE(input.PointerHeld());

    // The right button is no finger.
    Send(ButtonPress, 50, 50, Button3);
    Frame();
    EXPECT_FALSE(input.PointerPressed());
}

TEST_F(OpenWindow, EscapeGoesInAsTheEscapeKey) {
    // An ordinary key goes first to show that not just any key press counts as Escape.
    SendKey(XK_a);
    Frame();
    EXPECT_FALSE(input.EscapeDown());
    SendKey(XK_Escape);
    Frame();
    EXPECT_TRUE(input.EscapeDown());
}

TEST_F(OpenWindow, LosingFocusDuringATouchEndsIt) {
    Send(MotionNotify, 100, 100);
    Send(ButtonPress, 100, 100);
    Frame();
    ASSERT_TRUE(input.PointerHeld());
    XEvent e{};
    e.xfocus.type = FocusOut;
    e.xfocus.send_event = True;
    e.xfocus.display = display;
    e.xfocus.window = xwindow;
    // Marks an ordinary change of focus, not one caused by a keyboard grab.
    e.xfocus.mode = NotifyNormal;
    e.xfocus.detail = NotifyNonlinear;
    XSendEvent(display, xwindow, True, FocusChangeMask, &e);
    XSync(display, False);
    Frame();
    // No ButtonRelease was sent, so the release can only come from the loss of focus.
    EXPECT_TRUE(input.PointerReleased());
    EXPECT_FALSE(input.PointerHeld());
}

TEST_F(OpenWindow, ClosingTheWindowAsksTheGameToQuit) {
    EXPECT_FALSE(window->ShouldClose());
    // What the window manager sends when the player clicks the close button.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xwindow;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    // With format 32, Xlib takes the data as an array of long, even where long has 64 bits.
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // An empty event mask delivers the message to the client that created the window, whatever
    // events it has selected.
    XSendEvent(display, xwindow, False, NoEventMask, &e);
    XSync(display, False);
    Frame();
    EXPECT_TRUE(window->ShouldClose());
}

TEST_F(OpenWindow, PacingHoldsFramesToTheTargetRate) {
    Application app;
    app.SetTargetFrameRate(120);
    app.SetVSyncCount(0);
    window->PaceFrame(app);  // starts the beat
    // The clock is read after the first call, so the time that call takes is not counted.
    const double start = FramePacer::Now();
    // Nothing is presented in this loop, so any waiting is done by PaceFrame itself. Only a lower
    // bound is checked, as a busy machine may take longer.
    for (int i = 0; i < 12; ++i) window->PaceFrame(app);
    // Twelve periods at 120 fps are 100 ms; a loop that did not wait would take microseconds.
    EXPECT_GE(FramePacer::Now() - start, 12.0 / 120 - 1e-4);
}

}  // namespace
}  // namespace lootline
