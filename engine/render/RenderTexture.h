// A texture a camera draws into instead of the screen, of settable size in pixels. The GL side
// makes (and remakes, when the size changes) the framebuffer behind it.
#pragma once

#include <algorithm>

#include "engine/scene/Component.h"

namespace lootline {

struct RenderTexture {
    LOOTLINE_TYPE(RenderTexture)
    int32_t width = 256;   // pixels, >= 1
    int32_t height = 256;  // pixels, >= 1
    // Samples per pixel, set by code (not a scene file's field): above 1 the edges are smoothed as
    // a multisampled screen smooths them. Held to what the GL offers.
    int32_t samples = 1;

    void SetSize(int w, int h) {
        width = std::max(w, 1);
        height = std::max(h, 1);
    }
};

}  // namespace lootline
