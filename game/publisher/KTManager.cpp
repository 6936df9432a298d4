/*
 * Writes level starts and finishes to the scene's trace. The same object is registered twice with
 * its round: as KTManager, and as the RoundPublisher that Round reports to when it has no manager.
 */
#include "game/publisher/KTManager.h"

#include "engine/scene/Scene.h"

namespace lootline::Orvex {

void KTManager::Describe(TypeBuilder<KTManager>&) {}

void KTManager::OnCreate() {
    Round& round = Round::Of(*this);
    if (!round.Register(*this)) {
        // Returning here keeps a refused second instance from taking the RoundPublisher place as
        // well.
        GetScene().Destroy(&Owner());
        return;
    }
    round.Register<RoundPublisher>(*this);
}

void KTManager::OnDestroy() {
    if (!HasScene()) return;
    Round& round = Round::Of(*this);
    round.Unregister(*this);
    round.Unregister<RoundPublisher>(*this);
}

void KTManager::OnGameStarted(int32_t level) {
    if (KTManager* k = Instance()) k->ReportGameStarted(level);
}

void KTManager::OnGameFinished(bool levelComplete, float score) {
    if (KTManager* k = Instance()) k->ReportGameFinished(levelComplete, score);
}

void KTManager::ReportGameStarted(int32_t level) { Record("OnGameStarted", Json{{"level", level}}); }

void KTManager::ReportGameFinished(bool levelComplete, float score) {
    Record("OnGameFinished", Json{{"levelComplete", levelComplete}, {"score", score}});
}

void KTManager::Record(const char* event, const Json& fields) {
    // Without a scene there is no trace, and the report is dropped.
    if (HasScene()) GetScene().GetTrace().Write(event, fields);
}

}  // namespace lootline::Orvex
