#include "game/loot/HandJewelPlace.h"

#include "game/flow/Manager.h"

namespace lootline {

void HandJewelPlace::Describe(TypeBuilder<HandJewelPlace>& t) {
    t.Field("distanceBetweenJewels", &HandJewelPlace::distanceBetweenJewels).Unit("units");
    t.Field("place", &HandJewelPlace::place);
}

void HandJewelPlace::OnStart() {
    Manager::OnGameStart.Subscribe<&HandJewelPlace::Clear>(this);
    Manager::OnGameOver.Subscribe<&HandJewelPlace::JewelsDeath>(this);
}

void HandJewelPlace::OnDestroy() {
    Manager::OnGameStart.Unsubscribe<&HandJewelPlace::Clear>(this);
    Manager::OnGameOver.Unsubscribe<&HandJewelPlace::JewelsDeath>(this);
}

Vec3 HandJewelPlace::GetStartPoint() const {
    const SceneObject* p = place.Get();
    return p ? p->Xform().Position() : Vec3(0);
}

void HandJewelPlace::AddJewel(JewelController* inJewel, bool withRandomRotate) {
    (void)inJewel;  // stacking the jewel arrives with the jewel holder
    (void)withRandomRotate;
}

Vec3 HandJewelPlace::GetCurrentJewelLocalPosition() const {
    return Vec3(0);  // the slots arrive with the jewel holder
}

void HandJewelPlace::Clear() {
    // Destroying the held jewels arrives with the jewel holder.
}

void HandJewelPlace::JewelsDeath() {
    // The held jewels vanishing one by one arrives with the jewel holder.
}

}  // namespace lootline
