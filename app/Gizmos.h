// The authoring markers the game draws with --gizmos: translucent spheres for the play-border
// markers and for each officer's sight and arrest ranges, and on the floor round each obstacle
// piece the line where the hand's centre stops, added to every camera's frame.
#pragma once

#include <map>
#include <memory>
#include <tuple>

#include "engine/mesh/Mesh.h"
#include "engine/render/Material.h"
#include "engine/render/RenderFrame.h"
#include "engine/scene/Scene.h"

namespace lootline {

class GizmoDrawer {
public:
    explicit GizmoDrawer(Scene& scene) : scene_(scene) {}
    // Appends the markers to the frame's transparent draws, far to near with the rest.
    void Decorate(RenderFrame& frame);

private:
    const Material* MaterialFor(const Color& c);
    // The lines (after the scene's own: transparent lines come last).
    void DecorateLines(RenderFrame& frame);

    Scene& scene_;
    std::shared_ptr<const Mesh> sphere_;
    std::map<std::tuple<float, float, float, float>, std::unique_ptr<Material>> materials_;
};

}  // namespace lootline
