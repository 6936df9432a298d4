/*
 * Enters one component in its round under two types, so callers can find it either as the concrete
 * manager or as the round's publisher interface. The static reports look up the current round's
 * instance and call its report methods, which all end in one trace write.
 */
#include "game/publisher/KTManager.h"

#include "engine/scene/Scene.h"
#include "game/round/TraceEvents.h"

namespace lootline::Orvex {

void KTManager::Describe(TypeBuilder<KTManager>&) {}

void KTManager::OnCreate() {
    Round& round = Round::Of(*this);
    if (!round.Register(*this)) {
        GetScene().Destroy(&Owner());
        return;
    }
    // Reached only by the instance that holds the role. The explicit type stores the address of
    // the interface base, which Instance<RoundPublisher>() later casts back.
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

void KTManager::ReportGameStarted(int32_t level) { Record(events::OnGameStarted, Json{{"level", level}}); }

void KTManager::ReportGameFinished(bool levelComplete, float score) {
    Record(events::OnGameFinished, Json{{"levelComplete", levelComplete}, {"score", score}});
}

void KTManager::Record(TraceEvent event, const Json& fields) {
    if (HasScene()) GetScene().GetTrace().Write(event, fields);
}

}  // namespace lootline::Orvex
