#include "game/feedback/Haptics.h"

#include "engine/platform/Application.h"
#include "engine/scene/Scene.h"
#include "game/round/TraceEvents.h"
#include "game/settings/PlayerSettings.h"

namespace lootline {

void HapticPulse::Describe(TypeBuilder<HapticPulse>& t) {
    t.Field("event", &HapticPulse::event);
    // A pulse without its event would load and never buzz.
    t.Rule("event", [](const HapticPulse& p) { return p.event.Name().empty() ? std::string("the trace event the pulse buzzes on") : std::string(); });
    t.Field("milliseconds", &HapticPulse::milliseconds).AtLeast(1).AtMost(1000).Unit("ms");
    t.Field("minInterval", &HapticPulse::minInterval).AtLeast(0).Unit("s");
}

void Haptics::Describe(TypeBuilder<Haptics>& t) { t.Field("pulses", &Haptics::pulses); }

void Haptics::OnEnable() {
    // A nonzero listener_ means already registered; a second registration would buzz twice per
    // line.
    if (!HasScene() || listener_) return;
    lastBuzz_.assign(pulses.size(), -1);
    listener_ = GetScene().GetTrace().AddListener([this](const Json& line) { Heard(line); });
}

void Haptics::OnDisable() {
    if (listener_ && HasScene()) GetScene().GetTrace().RemoveListener(listener_);
    listener_ = 0;
}

void Haptics::Heard(const Json& line) {
    // Compared as a string: comparing the JSON value made the optimiser guess at a null value.
    const std::string_view name = TraceEventOf(line);
    for (size_t i = 0; i < pulses.size(); ++i) {
        const HapticPulse& p = pulses[i];
        if (p.event != name) continue;
        Scene& scene = GetScene();
        // Read each time: the settings screen may switch it off mid-round.
        if (!PlayerSettings::IsOn(scene, Switch::Vibration)) return;
        const double now = scene.Clock().time;
        if (lastBuzz_[i] >= 0 && now - lastBuzz_[i] < p.minInterval) continue;
        lastBuzz_[i] = now;
        // Written from within a trace listener: the line follows the one that caused it.
        scene.GetTrace().Write(events::vibrate, Json{{"milliseconds", p.milliseconds}, {"cause", std::string(p.event.Name())}});
        Application::Get().Vibrate(p.milliseconds);
    }
}

}  // namespace lootline
