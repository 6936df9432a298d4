// The publisher's entry point, as a local stand-in: it keeps the two reports the game makes and
// writes each one to the scene's trace ({"event":"OnGameStarted","level":N},
// {"event":"OnGameFinished","levelComplete":b,"score":s}). It sends nothing anywhere. Repeated or
// unpaired reports are recorded as they come.
//
// One instance per scene (a singleton of the scene's round): a second one destroys its own object
// when created. A component reports to its own round's (Round::Of(*this).Instance<KTManager>());
// the static calls, for callers outside a frame, do nothing with no live instance in the current
// round.
#pragma once

#include <cstdint>

#include "engine/core/TraceEvent.h"
#include "engine/scene/Component.h"
#include "game/round/Round.h"

namespace lootline::Orvex {

class KTManager : public Component, public RoundPublisher {
    LOOTLINE_TYPE(KTManager)

    void OnCreate() override;
    void OnDestroy() override;

    static KTManager* Instance() { return Round::CurrentInstance<KTManager>(); }

    // A level starts; `level` counts from 0 for the manager's reports.
    static void OnGameStarted(int32_t level);
    // A round ended: (false, 0) lost, (true, 0) won or the application quitting.
    static void OnGameFinished(bool levelComplete, float score);

    // The same reports, made to this instance.
    void ReportGameStarted(int32_t level) override;
    void ReportGameFinished(bool levelComplete, float score) override;

private:
    void Record(TraceEvent event, const Json& fields);
};

}  // namespace lootline::Orvex
