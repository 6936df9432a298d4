/*
 * Gives the renderer a GL context in one of two ways: by describing one that is already current,
 * or by creating one through EGL with no window or surface. On the second path CreateHeadless
 * creates the context, makes it current and only then lets it describe itself, because GL answers
 * for its strings only through a current context.
 */
#include "engine/render/gl/GlContext.h"

#if !defined(__EMSCRIPTEN__)
#include <EGL/egl.h>
#include <EGL/eglext.h>
#endif

#include "engine/core/Log.h"
#include "engine/render/gl/GlApi.h"

namespace lootline {

namespace {

// Does not own the context, so it has no destructor of its own and keeps the base MakeCurrent,
// which does nothing and answers true.
class AdoptedContext : public GlContext {
public:
    explicit AdoptedContext(GlFlavour f) : GlContext(f) { Describe(); }
};

#if !defined(__EMSCRIPTEN__)
class EglContext : public GlContext {
public:
    EglContext(GlFlavour f, EGLDisplay display, EGLContext context)
        : GlContext(f), display_(display), context_(context) {}
    ~EglContext() override {
        // Let go of the context first: EGL puts off destroying one that is still current on a
        // thread.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        // The display stays initialised: it is shared by every context of the process, and
        // terminating it would unload the driver under any other context still alive.
    }
    bool MakeCurrent() override {
        // With no surface bound there is no default framebuffer to draw to, so drawing needs a
        // framebuffer object.
        return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
    }
    void Ready() { Describe(); }

private:
    EGLDisplay display_;
    EGLContext context_;
};

std::string EglError() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "EGL error 0x%04x", static_cast<unsigned>(eglGetError()));
    return buf;
}
#endif

}  // namespace

void GlContext::Describe() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString can answer null, which std::string must not be given.
    description_ = std::string(version ? version : "?") + " on " + (renderer ? renderer : "?");
}

std::unique_ptr<GlContext> GlContext::AdoptCurrent(GlFlavour flavour) {
    return std::make_unique<AdoptedContext>(flavour);
}

std::unique_ptr<GlContext> GlContext::CreateHeadless(GlFlavour flavour, Log& log) {
#if defined(__EMSCRIPTEN__)
    // The page's canvas is the only context there is.
    (void)flavour;
    log.Error("headless GL: not available in a browser");
    return nullptr;
#else
    auto fail = [&](const std::string& why) -> std::unique_ptr<GlContext> {
        log.Error("headless GL: " + why);
        return nullptr;
    };
    // Mesa's surfaceless platform needs no display server at all.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay != nullptr) {
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (display == EGL_NO_DISPLAY) return fail("no surfaceless EGL display (is Mesa's EGL installed?)");
    EGLint major = 0, minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE) return fail("eglInitialize: " + EglError());

    const bool es = flavour == GlFlavour::Es30;
    // eglCreateContext makes a context for the API bound here, so this has to come before it.
    if (eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API) != EGL_TRUE) {
        eglTerminate(display);
        return fail("eglBindAPI: " + EglError());
    }
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                    es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(display, configAttribs, &config, 1, &count) != EGL_TRUE || count == 0) {
        config = EGL_NO_CONFIG_KHR;  // surfaceless contexts may do without one
    }
    // The profile mask applies to desktop GL only, so the ES list leaves it out.
    const EGLint desktopAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    const EGLint esAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, es ? esAttribs : desktopAttribs);
    if (context == EGL_NO_CONTEXT) {
        eglTerminate(display);
        return fail("eglCreateContext: " + EglError());
    }
    auto out = std::make_unique<EglContext>(flavour, display, context);
    // On failure `out` destroys the context as it goes out of scope; the error text is built
    // before that.
    if (!out->MakeCurrent()) return fail("eglMakeCurrent: " + EglError());
    out->Ready();
    return out;
#endif
}

}  // namespace lootline
