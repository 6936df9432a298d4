#include "game/loot/HandJewelPlace.h"

#include "game/round/Round.h"

namespace lootline {

void HandJewelPlace::Describe(TypeBuilder<HandJewelPlace>& t) {
    t.Field("distanceBetweenJewels", &HandJewelPlace::distanceBetweenJewels).Unit("units");
    t.Field("place", &HandJewelPlace::place);
}

void HandJewelPlace::OnStart() {
    Round& round = Round::Of(*this);
    subscriptions.Add<&HandJewelPlace::Clear>(round.OnGameStart, this);
    subscriptions.Add<&HandJewelPlace::JewelsDeath>(round.OnGameOver, this);
}

Vec3 HandJewelPlace::GetStartPoint() const {
    const SceneObject* p = place.Get();
    return p ? p->Xform().Position() : Vec3(0);
}

void HandJewelPlace::Clear() {
    // Destroying the held jewels arrives with the jewel holder.
}

void HandJewelPlace::JewelsDeath() {
    // The held jewels vanishing one by one arrives with the jewel holder.
}

}  // namespace lootline
