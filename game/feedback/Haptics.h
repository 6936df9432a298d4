// Haptics: a short buzz of the phone for what the hand feels (a jewel taken, a refused move, the
// arrest), played from the trace lines the round already writes, as the sound cues are, so that no
// rule of the round knows of it. A buzz is a "vibrate" trace line (milliseconds) and a call of the
// platform's vibrator (engine/platform/Application.h: the web page's navigator.vibrate; nothing
// on the desktop). The vibration setting (game/settings) off: neither.
//
// The refused move's own line ("handBump") is already held to one per bump interval; a pulse's
// `minInterval` holds any cue to at most so often (jewels taken one right after another).
#pragma once

#include <string>
#include <vector>

#include "engine/core/TraceEvent.h"
#include "engine/scene/Component.h"

namespace lootline {

struct HapticPulse {
    LOOTLINE_TYPE(HapticPulse)

    TraceEvent event;       // the trace event that buzzes (a registered one: see game/round/TraceEvents.h)
    int32_t milliseconds = 20;
    float minInterval = 0;  // s

};

class Haptics : public Component {
    LOOTLINE_TYPE(Haptics)

public:
    std::vector<HapticPulse> pulses;

    void OnEnable() override;
    void OnDisable() override;

private:
    void Heard(const Json& line);

    int listener_ = 0;
    std::vector<double> lastBuzz_;  // per pulse: clock time, or below 0 when never
};

}  // namespace lootline
