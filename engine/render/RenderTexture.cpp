#include "engine/render/RenderTexture.h"

namespace lootline {

void RenderTexture::Describe(TypeBuilder<RenderTexture>& t) {
    // At most the largest screen an input script may give (the resizer makes it the screen's
    // size); a texture a billion pixels wide would only fail to be made.
    constexpr int32_t kMaxSide = 16384;
    t.Field("width", &RenderTexture::width).AtLeast(1).AtMost(kMaxSide).Unit("pixels");
    t.Field("height", &RenderTexture::height).AtLeast(1).AtMost(kMaxSide).Unit("pixels");
}

}  // namespace lootline
