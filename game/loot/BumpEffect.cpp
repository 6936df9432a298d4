/*
 * Scales the object linearly from the size it starts with, read once so that steps don't compound,
 * then destroys it: with endScale 2, halfway gives 1.5 times that size.
 */
#include "game/loot/BumpEffect.h"

#include "engine/scene/Scene.h"

namespace lootline {

void BumpEffect::Describe(TypeBuilder<BumpEffect>& t) {
    t.Field("lifeTime", &BumpEffect::lifeTime).AtLeast(0).Unit("s");
    t.Field("endScale", &BumpEffect::endScale).AtMost(kMaxSize).AtLeast(0);
}

void BumpEffect::OnStart() { StartRoutine(Play()); }

Routine BumpEffect::Play() {
    const Vec3 start = Xform().LocalScale();
    co_await Tween(lifeTime, [this, start](float u) { Xform().SetLocalScale(start * (1 + (endScale - 1) * u)); });
    GetScene().Destroy(&Owner());
}

}  // namespace lootline
