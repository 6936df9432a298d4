#include "game/playfield/ObstructionController.h"

#include "engine/scene/Transform.h"

#include "game/playfield/ObstructionGenerator.h"
#include "game/round/Round.h"

namespace lootline {

void ObstructionController::Describe(TypeBuilder<ObstructionController>& t) {
    t.Field("thisGameObject", &ObstructionController::thisGameObject);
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

void ObstructionController::SetWidth(float width) {
    SceneObject* o = thisGameObject.Get();
    if (!o) return;
    Vec3 s = o->Xform().LocalScale();
    const BoxCollider* box = Box(*o);
    s.x = box ? width / box->size.x : width;
    o->Xform().SetLocalScale(s);
}

}  // namespace lootline
