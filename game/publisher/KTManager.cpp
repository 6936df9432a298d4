#include "game/publisher/KTManager.h"

#include "engine/scene/Scene.h"

namespace lootline::Orvex {

void KTManager::Describe(TypeBuilder<KTManager>&) {}

void KTManager::OnCreate() {
    if (instance) {
        GetScene().Destroy(&Owner());
        return;
    }
    instance = this;
}

void KTManager::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
}

void KTManager::OnGameStarted(int32_t level) {
    if (KTManager* k = instance.Get()) k->Record("OnGameStarted", Json{{"level", level}});
}

void KTManager::OnGameFinished(bool levelComplete, float score) {
    if (KTManager* k = instance.Get())
        k->Record("OnGameFinished", Json{{"levelComplete", levelComplete}, {"score", score}});
}

void KTManager::Record(const char* event, const Json& fields) {
    if (HasScene()) GetScene().GetTrace().Write(event, fields);
}

}  // namespace lootline::Orvex
