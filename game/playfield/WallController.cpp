#include "game/playfield/WallController.h"

#include "engine/scene/Transform.h"

#include "game/round/Round.h"

namespace lootline {

void WallController::Describe(TypeBuilder<WallController>& t) {
    // In files "type" is the wall's side, so the component's kind goes under "component".
    t.Field("type", &WallController::type);
    t.Field("zPos", &WallController::zPos).Within(kMaxPosition).Unit("units");
    t.Field("width", &WallController::width).AtMost(kMaxSize).AtLeast(0).Unit("units");
}

void WallController::OnStart() { Register(); }

void WallController::Register() {
    RoundHost* m = Round::Of(*this).Host();
    if (!m) return;
    if (type == WallType::Left) {
        m->SetLeftWall(this);
    } else {
        m->SetRightWall(this);
    }
}

void WallController::SetXPos(float XPos) { Xform().SetPosition({XPos, 0, zPos}); }

}  // namespace lootline
