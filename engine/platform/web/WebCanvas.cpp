/*
 * Connects a page's canvas to the game: it creates a WebGL 2 context, sizes the drawing buffer,
 * queues pointer and Escape events and drives the frames. Browser callbacks reach the canvas
 * through a heap-held registration and leave events in CSS pixels. PollInput first refits the
 * buffer to the page, then converts the queue to buffer pixels and feeds it to the input state.
 * Finger and mouse share one touch, so whichever presses first steers until it is released. Frames
 * run from the browser's animation callback and are thinned out to the target frame rate.
 */
#include "engine/platform/web/WebCanvas.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lootline {

namespace {

// The canvas's top-left on the page (CSS pixels), for events that arrive on the window.
EM_JS(void, lootline_canvas_origin, (const char* selector, double* out), {
    var canvas = document.querySelector(UTF8ToString(selector));
    var r = canvas ? canvas.getBoundingClientRect() : { left: 0, top: 0 };
    HEAPF64[out >> 3] = r.left;
    HEAPF64[(out >> 3) + 1] = r.top;
});

// Client coordinates count from the viewport's corner, so the canvas's own corner is subtracted.
// It is asked for at each event because scrolling or a new layout moves it; with no matching
// element the corner is (0, 0).
Vec2 FromWindow(const std::string& selector, long clientX, long clientY) {
    double origin[2] = {0, 0};
    lootline_canvas_origin(selector.c_str(), origin);
    return {static_cast<float>(clientX - origin[0]), static_cast<float>(clientY - origin[1])};
}

// The `user` pointer of the callbacks. It lives on the heap because they run long after Open has
// returned.
struct Registration {
    WebCanvas* canvas;
    std::string selector;
};

// Answering true keeps the browser from also sending mouse events for a touch, and from
// scrolling or zooming the page under the finger.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto* r = static_cast<Registration*>(user);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The list also holds fingers that did nothing in this event. Without this check, lifting
        // a second finger would end the touch of the first, which is still down.
        if (!t.isChanged) continue;
        const Vec2 at = FromWindow(r->selector, t.clientX, t.clientY);
        const int id = static_cast<int>(t.identifier);
        switch (type) {
            case EMSCRIPTEN_EVENT_TOUCHSTART: r->canvas->FingerDown(id, at.x, at.y); break;
            case EMSCRIPTEN_EVENT_TOUCHMOVE: r->canvas->FingerMove(id, at.x, at.y); break;
            default: r->canvas->FingerUp(id, at.x, at.y); break;  // end or cancel
        }
    }
    return EM_TRUE;
}

// Answering true suppresses the browser's default action. That is done for a left press on the
// canvas; moves and releases come from the whole window, so the rest of the page keeps its own
// handling of them.
EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto* r = static_cast<Registration*>(user);
    const Vec2 at = FromWindow(r->selector, e->clientX, e->clientY);
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (e->button != 0) return EM_FALSE;
            r->canvas->MouseDown(at.x, at.y);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE: r->canvas->MouseMove(at.x, at.y); return EM_FALSE;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (e->button != 0) return EM_FALSE;
            r->canvas->MouseUp(at.x, at.y);
            return EM_FALSE;
        default: return EM_FALSE;
    }
}

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void* user) {
    // A held key repeats its keydown; skipping repeats gives one Escape per press.
    if (std::strcmp(e->key, "Escape") != 0 || e->repeat) return EM_FALSE;
    static_cast<Registration*>(user)->canvas->EscapeDown();
    return EM_TRUE;
}

std::string GlString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "?";
}

// One registration per canvas; it lives as long as the page.
Registration* g_registration = nullptr;

Vec2 Css(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }

}  // namespace

// Shrinks both sides by the same factor, so the picture keeps its shape: 4000 x 2000 under limits
// of 2000 x 2000 gives a factor of 0.5 and 2000 x 1000. The conversion truncates, which never
// rounds a side up past its limit, and a side stays at least 1.
void FitDrawingBuffer(int& width, int& height, int maxWidth, int maxHeight) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width <= maxWidth && height <= maxHeight) return;
    const double scale = std::min(static_cast<double>(std::max(maxWidth, 1)) / width,
                                  static_cast<double>(std::max(maxHeight, 1)) / height);
    width = std::max(1, static_cast<int>(width * scale));
    height = std::max(1, static_cast<int>(height * scale));
}

// Scales each axis on its own and flips y, since the page counts from the top and the game from
// the bottom. On a 400 x 800 page with an 800 x 1600 buffer, (100, 50) becomes (200, 1500). An
// axis without size uses a factor of 1 instead of dividing by zero.
Vec2 PageToPixels(Vec2 css, Vec2 cssSize, Vec2 bufferSize) {
    const Vec2 perCss{cssSize.x > 0 ? bufferSize.x / cssSize.x : 1.0f, cssSize.y > 0 ? bufferSize.y / cssSize.y : 1.0f};
    return {css.x * perCss.x, (cssSize.y - css.y) * perCss.y};
}

Result<std::unique_ptr<WebCanvas>> WebCanvas::Open(const std::string& selector) {
    std::unique_ptr<WebCanvas> c(new WebCanvas());
    c->selector_ = selector;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_TRUE;
    // Edges are smoothed by the game's edge filter (SceneRenderer::edgeFilter), which costs one
    // pass where a multisampled canvas costs every sample on a software GL.
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(selector.c_str(), &attributes);
    if (context <= 0) return Problem{"", "", "this browser gives no WebGL 2 context for " + selector};
    emscripten_webgl_make_context_current(context);
    c->context_ = static_cast<intptr_t>(context);
    c->glDescription_ = GlString(GL_VERSION) + ", " + GlString(GL_RENDERER);
    GLint renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // The buffer has to fit both limits, so the smaller counts on each axis. If a query yields
    // nothing positive, the members keep their initial limits.
    if (renderbuffer > 0 && viewport[0] > 0 && viewport[1] > 0) {
        c->maxWidth_ = std::min(renderbuffer, viewport[0]);
        c->maxHeight_ = std::min(renderbuffer, viewport[1]);
    }

    delete g_registration;
    // The raw pointer stays good after `c` is returned: moving the unique_ptr does not move the
    // canvas.
    g_registration = new Registration{c.get(), selector};
    void* user = g_registration;
    const char* target = g_registration->selector.c_str();
    emscripten_set_touchstart_callback(target, user, EM_FALSE, &OnTouch);
    emscripten_set_touchmove_callback(target, user, EM_FALSE, &OnTouch);
    emscripten_set_touchend_callback(target, user, EM_FALSE, &OnTouch);
    emscripten_set_touchcancel_callback(target, user, EM_FALSE, &OnTouch);
    emscripten_set_mousedown_callback(target, user, EM_FALSE, &OnMouse);
    // Moves and the release are watched on the whole window, so a drag that leaves the canvas
    // still ends.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, user, EM_FALSE, &OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, user, EM_FALSE, &OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, user, EM_FALSE, &OnKey);
    c->FollowPageSize();
    return c;
}

WebCanvas::~WebCanvas() {
    const char* target = selector_.c_str();
    // A null callback removes the handler. This comes before the registration is deleted, because
    // the handlers read it.
    emscripten_set_touchstart_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchmove_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchend_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchcancel_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_mousedown_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    if (context_ > 0) emscripten_webgl_destroy_context(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context_));
    // A later Open may have put another canvas's registration here; that one is not ours to free.
    if (g_registration && g_registration->canvas == this) {
        delete g_registration;
        g_registration = nullptr;
    }
}

void WebCanvas::FollowPageSize() {
    double w = 0, h = 0;
    // When the element cannot be measured, the last size stays in force.
    if (emscripten_get_element_css_size(selector_.c_str(), &w, &h) != EMSCRIPTEN_RESULT_SUCCESS) return;
    scale_.SetDeviceRatio(std::max(emscripten_get_device_pixel_ratio(), 0.25));
    const double scene = SceneRatio();
    // A pinned ratio above the held one (a measurement) draws the UI at it too.
    const double ratio = std::max(scene, std::min(scale_.HeldRatio(), kUiRatioPerScene * scene));
    // The scene's share of the buffer's resolution: a scene ratio of 1 in a buffer at 2 gives 0.5.
    // It reaches 1 when both use the same ratio.
    sceneScale_ = static_cast<float>(std::min(1.0, scene / ratio));
    // The page's size is the browser's to say; held to sane numbers before the conversion to int.
    int bw = static_cast<int>(std::lround(std::clamp(w * ratio, 1.0, 1e6)));
    int bh = static_cast<int>(std::lround(std::clamp(h * ratio, 1.0, 1e6)));
    FitDrawingBuffer(bw, bh, maxWidth_, maxHeight_);
    // Stored before the early return, because the page can change while the buffer does not: 400
    // CSS pixels at ratio 2 and 800 at ratio 1 both need 800.
    cssWidth_ = w;
    cssHeight_ = h;
    if (bw == width_ && bh == height_) return;
    // Setting a canvas's size clears it and reallocates its buffer, even at the same size, hence
    // the check above.
    emscripten_set_canvas_element_size(selector_.c_str(), bw, bh);
    width_ = bw;
    height_ = bh;
}

void WebCanvas::FrameTook(double seconds) {
    // Frames drawn at a pinned ratio say nothing about the adaptive one, so they are not counted.
    if (pinned_ <= 0) scale_.AddFrame(seconds);
}

// Zero means not pinned; zero, negative, infinite and NaN input all unpin. Others are clamped: 10
// pins at 4.
void WebCanvas::PinRatio(double ratio) { pinned_ = std::isfinite(ratio) && ratio > 0 ? std::clamp(ratio, 0.1, 4.0) : 0; }

void WebCanvas::FingerDown(int id, double x, double y) {
    if (finger_ >= 0 || mouseHeld_) return;  // another finger (or the mouse) steers already
    finger_ = id;
    events_.push_back({Event::Down, Css(x, y), 0});
}

void WebCanvas::FingerMove(int id, double x, double y) {
    if (id != finger_) return;
    events_.push_back({Event::Move, Css(x, y), 0});
}

void WebCanvas::FingerUp(int id, double x, double y) {
    if (id != finger_) return;
    // A second finger still down does not take over; it has to touch again.
    finger_ = -1;
    // The Move brings the final position in before the release.
    events_.push_back({Event::Move, Css(x, y), 0});
    events_.push_back({Event::Up, Css(x, y), 0});
}

void WebCanvas::MouseDown(double x, double y) {
    if (finger_ >= 0 || mouseHeld_) return;
    mouseHeld_ = true;
    events_.push_back({Event::Down, Css(x, y), 0});
}

void WebCanvas::MouseMove(double x, double y) {
    // Moves without a button held are queued too, as hovering.
    if (finger_ >= 0) return;
    events_.push_back({Event::Move, Css(x, y), 0});
}

void WebCanvas::MouseUp(double x, double y) {
    // The window also reports releases of presses that began outside the canvas; those are
    // dropped.
    if (!mouseHeld_) return;
    mouseHeld_ = false;
    events_.push_back({Event::Move, Css(x, y), 0});
    events_.push_back({Event::Up, Css(x, y), 0});
}

void WebCanvas::EscapeDown() { events_.push_back({Event::Key, Vec2(0), kKeyEscape}); }

void WebCanvas::PollInput(InputState& input) {
    // Must come first: the screen size, the points and the event positions below all rely on this
    // frame's buffer size.
    FollowPageSize();
    input.SetScreenSize(width_, height_);
    if (cssWidth_ > 0) input.SetPixelsPerPoint(static_cast<float>(width_ / cssWidth_));
    // Converted now, to the buffer this frame draws into: the ratio may have changed since.
    const Vec2 css{static_cast<float>(cssWidth_), static_cast<float>(cssHeight_)};
    const Vec2 buffer{static_cast<float>(width_), static_cast<float>(height_)};
    for (Event& e : events_)
        if (e.kind != Event::Key) e.position = PageToPixels(e.position, css, buffer);
    input.Feed(events_);
    // Positions were converted in place, so a kept event would be scaled twice as well as
    // delivered twice.
    events_.clear();
}

namespace {

// Owned by the animation loop, which deletes it when `frame` answers false. `app` is borrowed and
// must outlive the loop.
struct FrameLoop {
    const Application* app;
    std::function<bool(double)> frame;
    double last = -1;  // milliseconds of the last frame run
};

EM_BOOL OnAnimationFrame(double now, void* user) {
    auto* loop = static_cast<FrameLoop*>(user);
    const int target = loop->app->TargetFrameRate();
    if (target > 0 && loop->last >= 0) {
        // A frame that comes more than a millisecond early for the target waits for the next one.
        const double due = loop->last + 1000.0 / target - 1.0;
        // For a target of 30 on a 60 Hz display, a frame at 0 ms makes the next due at 32.3: the
        // callback at 16.7 is passed over and the one at 33.3 runs. Without the millisecond of
        // slack, slight jitter could cost a whole extra refresh.
        if (now < due) return EM_TRUE;
    }
    // Counts from the actual time, not the due time, so a late frame causes no burst afterwards.
    loop->last = now;
    if (loop->frame(now / 1000.0)) return EM_TRUE;
    delete loop;
    return EM_FALSE;
}

}  // namespace

// Returns at once; the frames run later from the browser. `frame` receives the callback's
// timestamp in seconds, not the time since the last frame.
void RunAnimationFrames(const Application& app, std::function<bool(double seconds)> frame) {
    emscripten_request_animation_frame_loop(&OnAnimationFrame, new FrameLoop{&app, std::move(frame)});
}

}  // namespace lootline
