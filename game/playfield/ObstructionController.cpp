/*
 * Keeps an obstacle piece on its round's obstacle list from its first frame until it is destroyed,
 * and sets its width and draws its outline. A side wall skips both the listing and the outline.
 * Without a registry in the round, both list steps do nothing.
 */
#include "game/playfield/ObstructionController.h"

#include "engine/scene/Transform.h"

#include "game/playfield/ObstructionGenerator.h"
#include "game/round/Round.h"

namespace lootline {

void ObstructionController::Describe(TypeBuilder<ObstructionController>& t) {
    t.Field("thisGameObject", &ObstructionController::thisGameObject).Required();
    t.Field("index", &ObstructionController::index);
    t.Field("itIsSideWall", &ObstructionController::itIsSideWall);
    t.Field("customLenghtAndWidth", &ObstructionController::customLenghtAndWidth);
    t.Field("customLenght", &ObstructionController::customLenght).AtMost(kMaxSize).AtLeast(0).Unit("units");
    t.Field("customWidth", &ObstructionController::customWidth).AtMost(kMaxSize).AtLeast(0).Unit("units");
}

void ObstructionController::OnStart() {
    if (itIsSideWall) return;
    if (ObstructionGenerator* g = Round::Of(*this).Instance<ObstructionGenerator>()) g->AddObstructionLocal(this);
}

void ObstructionController::OnDestroy() {
    if (!HasScene()) return;
    if (ObstructionGenerator* g = Round::Of(*this).Instance<ObstructionGenerator>()) g->RemoveObstructionLocal(this);
}

// The scale is divided by the collider's own x size, so `width` is the resulting box width: width
// 3 on a box of size 2 gives scale 1.5. Without a collider, `width` is the scale itself.
void ObstructionController::SetWidth(float width) {
    SceneObject* o = thisGameObject.Get();
    if (!o) return;
    Vec3 s = o->Xform().LocalScale();
    const BoxCollider* box = Box(*o);
    s.x = box ? width / box->size.x : width;
    o->Xform().SetLocalScale(s);
}

void ObstructionController::DrawGizmos(std::vector<GizmoLine>& out, float clearance) const {
    if (itIsSideWall) return;
    const Size s = Sized();
    // The box's bottom plus kGizmoHeight; fabs keeps a negative size from lifting the line to the
    // top.
    const float y = Xform().Position().y + s.offset.y - std::fabs(s.size.y) / 2 + kGizmoHeight;
    GizmoLine line;
    line.color = kGizmoColor;
    for (const GroundPoint& p : GetFootprint().HeldOutline(clearance)) line.points.push_back({p.x, y, p.z});
    out.push_back(std::move(line));
}

}  // namespace lootline
