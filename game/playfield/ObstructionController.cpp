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

void ObstructionController::SetWidth(float width) {
    Transform& x = thisGameObject->Xform();
    Vec3 s = x.LocalScale();
    s.x = width;
    x.SetLocalScale(s);
}

}  // namespace lootline
