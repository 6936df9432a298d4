#include "engine/render/RenderTexture.h"

namespace lootline {

void RenderTexture::Describe(TypeBuilder<RenderTexture>& t) {
    t.Field("width", &RenderTexture::width).AtLeast(1).Unit("pixels");
    t.Field("height", &RenderTexture::height).AtLeast(1).Unit("pixels");
}

}  // namespace lootline
