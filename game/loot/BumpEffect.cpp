#include "game/loot/BumpEffect.h"

#include <algorithm>

#include "engine/scene/Scene.h"

namespace lootline {

void BumpEffect::Describe(TypeBuilder<BumpEffect>& t) {
    t.Field("lifeTime", &BumpEffect::lifeTime).Above(0).Unit("s");
    t.Field("endScale", &BumpEffect::endScale).AtMost(kMaxSize).AtLeast(0);
}

void BumpEffect::OnStart() { StartRoutine(Play()); }

Routine BumpEffect::Play() {
    const Vec3 start = Xform().LocalScale();
    float t = 0;
    while (t < lifeTime) {
        t = std::min(t + DeltaTime(), lifeTime);
        Xform().SetLocalScale(start * (1 + (endScale - 1) * t / lifeTime));
        co_await NextFrame{};
    }
    GetScene().Destroy(&Owner());
}

}  // namespace lootline
