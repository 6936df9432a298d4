// A GL context to draw with. Either made here without any display (EGL on Mesa's surfaceless
// platform: the renderer then draws into its own framebuffer object), or one a window backend
// has already made current (a GLFW window), which this only describes.
#pragma once

#include <memory>
#include <string>

namespace lootline {

class Log;

enum class GlFlavour {
    Desktop33,  // OpenGL 3.3 core (or newer)
    Es30,       // OpenGL ES 3.0 / WebGL 2
};

class GlContext {
public:
    virtual ~GlContext() = default;
    GlFlavour Flavour() const { return flavour_; }
    // GL_VERSION and GL_RENDERER, for logs.
    const std::string& Description() const { return description_; }
    virtual bool MakeCurrent() { return true; }

    // Without any display. Answers null, with a message on `log`, when EGL cannot give one.
    static std::unique_ptr<GlContext> CreateHeadless(GlFlavour flavour, Log& log);
    // The context current on this thread, made by someone else (who keeps owning it).
    static std::unique_ptr<GlContext> AdoptCurrent(GlFlavour flavour);

protected:
    explicit GlContext(GlFlavour flavour) : flavour_(flavour) {}
    void Describe();
    GlFlavour flavour_;
    std::string description_;
};

}  // namespace lootline
