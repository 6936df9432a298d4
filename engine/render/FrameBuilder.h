// Gathers what one camera sees from the scene into a RenderFrame, on the CPU: mesh renderers
// (culled against the view, split by material slot), line renderers as ribbons, 3D texts as glyph
// quads, and the scene's lighting. Objects on the "VisibleThroughTheWall" layer are marked to
// show as silhouettes where something hides them.
#pragma once

#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/RenderFrame.h"
#include "engine/scene/Scene.h"

namespace lootline {

inline constexpr const char* kSeeThroughLayer = "VisibleThroughTheWall";

// `frame` is cleared first; its memory is reused.
void BuildFrame(const Scene& scene, const Camera& camera, RenderFrame& frame);

// Active, enabled cameras in drawing order: those with a target texture first, then by depth.
std::vector<Camera*> CamerasInOrder(const Scene& scene);

}  // namespace lootline
