// The publisher's entry point, as a local stand-in: it keeps the two reports the game makes and
// writes each one to the scene's trace ({"event":"OnGameStarted","level":N},
// {"event":"OnGameFinished","levelComplete":b,"score":s}). It sends nothing anywhere. Repeated or
// unpaired reports are recorded as they come.
//
// One instance per scene: a second one destroys its own object when created. With no live
// instance the static calls do nothing.
#pragma once

#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace lootline::Orvex {

class KTManager : public Component {
    LOOTLINE_TYPE(KTManager)

    void OnCreate() override;
    void OnDestroy() override;

    static KTManager* Instance() { return instance.Get(); }

    // A level starts; `level` counts from 0 for the manager's reports.
    static void OnGameStarted(int32_t level);
    // A round ended: (false, 0) lost, (true, 0) won or the application quitting.
    static void OnGameFinished(bool levelComplete, float score);

private:
    void Record(const char* event, const Json& fields);
    static inline Ref<KTManager> instance;
};

}  // namespace lootline::Orvex
