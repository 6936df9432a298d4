/*
 * Holds the collected jewels in a growing list and computes slot positions from the list's length.
 * A collected jewel is appended, parented here and told to move; the position queries then use
 * count - 1 for the newest jewel and count for the next free slot. Game over deactivates the
 * jewels through a routine that leaves the list intact, and game start empties it.
 */
#include "game/loot/HandJewelPlace.h"

#include "engine/scene/Scene.h"
#include "game/loot/JewelController.h"
#include "game/round/Round.h"

namespace lootline {

void HandJewelPlace::Describe(TypeBuilder<HandJewelPlace>& t) {
    t.Field("distanceBetweenJewels", &HandJewelPlace::distanceBetweenJewels).Within(kMaxSize).Unit("units");
    t.Field("place", &HandJewelPlace::place).Required();
}

void HandJewelPlace::OnStart() {
    Round& round = Round::Of(*this);
    subscriptions.Add<&HandJewelPlace::Clear>(round.OnGameStart, this);
    subscriptions.Add<&HandJewelPlace::JewelsDeath>(round.OnGameOver, this);
}

void HandJewelPlace::AddJewel(JewelController* inJewel, bool withRandomRotate) {
    if (!inJewel) return;
    // Listed before the move starts, so the count already includes this jewel: a third jewel makes
    // it 3, and GetCurrentJewelLocalPosition answers slot 2.
    jewels.emplace_back(inJewel);
    // Parented before HandCollect, whose routine starts from the local position and needs it
    // relative to this holder.
    inJewel->Xform().SetParent(&Xform(), true);
    inJewel->HandCollect(withRandomRotate);
}

Vec3 HandJewelPlace::Slot(int k) const {
    const Transform& p = place->Xform();
    return p.Position() + p.Forward() * distanceBetweenJewels * static_cast<float>(k);
}

Vec3 HandJewelPlace::LocalSlot(int k) const {
    return place->Xform().InverseTransformPoint(Slot(k));
}

Vec3 HandJewelPlace::GetStartPoint() const { return Slot(0); }

Vec3 HandJewelPlace::GetLastJewelWorldPosition() const {
    return jewels.empty() ? Slot(0) : Slot(GetCurrentJewelInHand() - 1);
}

Vec3 HandJewelPlace::GetCurrentJewelLocalPosition() const { return LocalSlot(GetCurrentJewelInHand() - 1); }

Vec3 HandJewelPlace::GetLastJewelLocalPosition() const {
    return jewels.empty() ? Vec3(0) : LocalSlot(GetCurrentJewelInHand() - 1);
}

Vec3 HandJewelPlace::GetNextJewelLocalPosition() const { return LocalSlot(GetCurrentJewelInHand()); }

void HandJewelPlace::Clear() {
    Scene& scene = GetScene();
    for (const auto& j : jewels)
        if (JewelController* jewel = j.Get()) scene.Destroy(&jewel->Owner());
    jewels.clear();
}

void HandJewelPlace::JewelsDeath() { StartRoutine(JewelsDeathAnim()); }

Routine HandJewelPlace::JewelsDeathAnim() {
    for (size_t i = 0; i < jewels.size(); ++i) {
        // Newest first: with 3 jewels, i = 0 takes index 2. Death leaves the list unchanged, which
        // keeps this index right; if Clear empties it during a wait, the size test ends the loop.
        if (JewelController* jewel = jewels[jewels.size() - 1 - i].Get()) jewel->Death();
        co_await Frames{kFramesBetweenDeaths};
    }
}

}  // namespace lootline
