// The UI layer's part of a frame: every image and text of the scene's canvases as screen quads, in
// drawing order (UiSystem.h), for the renderer to draw over the cameras' pictures. The counterpart
// of FrameBuilder.h for the 3D view.
#pragma once

#include "engine/render/ScreenFrame.h"
#include "engine/scene/Scene.h"

namespace lootline {

// `frame` is cleared first; its memory is reused.
void BuildUiFrame(const Scene& scene, ScreenFrame& frame);

}  // namespace lootline
