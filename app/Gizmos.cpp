/*
 * Adds debug markers to a frame the scene has already filled: ribbons for the obstacles' stop
 * lines first, then spheres from the border points and officers. The game objects only describe
 * their shapes; the drawer turns these into draws that share one sphere mesh and one material per
 * colour. The draws refer to those materials by plain pointer, so the drawer has to live as long
 * as a frame it decorated is in use.
 */
#include "app/Gizmos.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/render/LineGeometry.h"
#include "game/arm/HandController.h"
#include "game/playfield/BorderPointController.h"
#include "game/playfield/ObstructionController.h"
#include "game/police/PoliceController.h"

namespace lootline {

const Material* GizmoDrawer::MaterialFor(const Color& c) {
    // A new colour makes an empty entry, which is filled once. Later calls return the same
    // address, since each material sits in its own allocation while the map grows.
    auto& m = materials_[{c.r, c.g, c.b, c.a}];
    if (!m) {
        m = std::make_unique<Material>();
        m->name = "gizmo";
        m->color = c;
        m->lit = false;
        m->transparent = c.a < 1;
    }
    return m.get();
}

void GizmoDrawer::Decorate(RenderFrame& frame) {
    DecorateLines(frame);
    std::vector<GizmoSphere> spheres;
    for (const BorderPointController* b : scene_.FindAll<BorderPointController>()) b->DrawGizmos(spheres);
    for (const PoliceController* p : scene_.FindAll<PoliceController>()) p->DrawGizmos(spheres);
    if (spheres.empty()) return;
    if (!sphere_) sphere_ = std::make_shared<const Mesh>(MakeSphere(1, 32, 16));
    for (const GizmoSphere& s : spheres) {
        // Written as a negation so that a NaN radius is skipped along with zero and negative ones.
        if (!(s.radius > 0)) continue;
        MeshDraw d;
        d.mesh = sphere_;
        d.material = MaterialFor(s.color);
        d.model = glm::scale(glm::translate(Mat4(1.0f), s.center), Vec3(s.radius));
        d.distance = glm::length(s.center - frame.view.pose.position);
        d.castsShadow = false;
        (d.material->transparent ? frame.transparent : frame.opaque).push_back(std::move(d));
    }
    // Sorts the scene's own transparent draws too, because blending needs the farther ones first:
    // distances 2, 9, 5 become 9, 5, 2. Equal distances keep their order.
    std::stable_sort(frame.transparent.begin(), frame.transparent.end(),
                     [](const MeshDraw& a, const MeshDraw& b) { return a.distance > b.distance; });
}

void GizmoDrawer::DecorateLines(RenderFrame& frame) {
    std::vector<GizmoLine> lines;
    // The stops are drawn for the hand's own clearance; without a hand, the pieces' boxes.
    const HandController* hand = scene_.FindFirst<HandController>(true);
    const float clearance = hand ? hand->currentWidth : 0.0f;
    for (const ObstructionController* o : scene_.FindAll<ObstructionController>()) o->DrawGizmos(lines, clearance);
    for (const GizmoLine& l : lines) {
        RibbonStyle style;
        style.width = l.width;
        style.simplify = 0;
        // All ribbons share the frame's index list, so each line records its own slice: 300
        // indices before and 360 after give first 300, count 60.
        const auto first = static_cast<uint32_t>(frame.lineIndices.size());
        BuildRibbon(l.points, style, frame.view.pose.position, frame.lineVertices, frame.lineIndices);
        frame.lines.push_back({MaterialFor(l.color), first, static_cast<uint32_t>(frame.lineIndices.size()) - first});
    }
}

}  // namespace lootline
