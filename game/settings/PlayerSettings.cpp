#include "game/round/TraceEvents.h"
#include "game/settings/PlayerSettings.h"

#include "engine/platform/KeyValueStore.h"
#include "game/arm/SteeringStyle.h"

namespace lootline::PlayerSettings {

namespace {

// The stored value when it lies in [low, high]; otherwise none, and one warning for a value that
// is there but out of range.
std::optional<int> Read(Scene& scene, const std::string& key, int low, int high, const char* fallback) {
    KeyValueStore& store = scene.Store();
    // An absent key just means the setting was never changed, so it returns before the range check
    // and gives no warning.
    if (!store.HasKey(key)) return std::nullopt;
    const int v = store.GetInt(key, low);
    if (v >= low && v <= high) return v;
    scene.GetLog().WarnOnce("settings:" + key, "the stored \"" + key + "\" is " + std::to_string(v) + ", not from " +
                                                   std::to_string(low) + " to " + std::to_string(high) + ": " +
                                                   fallback + " (the store keeps it until the setting is changed)");
    return std::nullopt;
}

void Write(Scene& scene, const std::string& key, int value) {
    scene.Store().SetInt(key, value);
    scene.GetTrace().Write(events::setting, Json{{"key", key}, {"value", value}});
}

}  // namespace

const char* KeyOf(Switch s) {
    switch (s) {
        case Switch::Sound: return "Sound";
        case Switch::Music: return "Music";
        case Switch::Vibration: return "Vibration";
    }
    return "";
}

std::string HintKey(InputType style) { return std::string("HintSeen") + StyleOf(style).name; }

bool IsOn(Scene& scene, Switch s) { return Read(scene, KeyOf(s), 0, 1, "on").value_or(1) == 1; }

void Set(Scene& scene, Switch s, bool on) { Write(scene, KeyOf(s), on ? 1 : 0); }

std::optional<InputType> Style(Scene& scene) {
    // The upper bound follows the table: with four styles, 0 to 3 pass and a stored 4 reads as
    // none.
    const int last = static_cast<int>(SteeringStyleCount()) - 1;
    const std::optional<int> v = Read(scene, kStyleKey, 0, last, "the scene's own style");
    if (!v) return std::nullopt;
    return SteeringStyles()[*v].type;
}

// Stores the enum's number, which Style later uses as an index into the style table, so the table
// must list the styles in enum order.
void SetStyle(Scene& scene, InputType style) { Write(scene, kStyleKey, static_cast<int>(style)); }

bool HintSeen(Scene& scene, InputType style) { return Read(scene, HintKey(style), 0, 1, "not seen").value_or(0) == 1; }

void MarkHintSeen(Scene& scene, InputType style) { Write(scene, HintKey(style), 1); }

void ResetProgress(Scene& scene) {
    KeyValueStore& store = scene.Store();
    store.DeleteKey(kLevelKey);
    for (size_t i = 0; i < SteeringStyleCount(); ++i) store.DeleteKey(HintKey(SteeringStyles()[i].type));
    scene.GetTrace().Write(events::progressReset);
}

}  // namespace lootline::PlayerSettings
