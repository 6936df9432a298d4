// Makes the render texture of the camera on the same object the size of the screen, once, on the
// first frame; later changes of the screen size are not followed. A camera without a target
// texture (or no camera at all) is left alone.
#pragma once

#include "engine/scene/Component.h"

namespace lootline {

class RenderTextureResizer : public Component {
    LOOTLINE_TYPE(RenderTextureResizer)

    void OnStart() override;
};

}  // namespace lootline
