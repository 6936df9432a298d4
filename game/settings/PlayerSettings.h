// The player's settings, kept in the scene's store beside "LevelIndex", each a whole number under
// its own key, so that they survive a restart as the progress does:
//
//   "Sound", "Music", "Vibration"   1 on, 0 off; absent: on
//   "SteeringStyle"                 the style's number (its `InputType`, game/arm/InputType.h);
//                                   absent: the scene's own style
//   "HintSeen<Style>"               1 once the style's gesture hint has been shown ("HintSeenRunner")
//
// A stored value outside its range (a hand edit, another version) reads as the default with one
// warning per key for the scene's log; the store keeps it until the player changes the setting.
// Every change the player makes writes the trace line "setting" (key, value).
#pragma once

#include <optional>
#include <string>

#include "engine/scene/Scene.h"
#include "game/arm/InputType.h"

namespace lootline {

enum class Switch { Sound, Music, Vibration };

namespace PlayerSettings {

inline constexpr const char* kStyleKey = "SteeringStyle";
inline constexpr const char* kLevelKey = "LevelIndex";

const char* KeyOf(Switch s);
std::string HintKey(InputType style);

bool IsOn(Scene& scene, Switch s);
void Set(Scene& scene, Switch s, bool on);

// The stored style, or none when the player has not chosen one.
std::optional<InputType> Style(Scene& scene);
void SetStyle(Scene& scene, InputType style);

bool HintSeen(Scene& scene, InputType style);
void MarkHintSeen(Scene& scene, InputType style);

// Back to the first level, with every gesture hint to be shown again; the switches and the
// style stay as they are.
void ResetProgress(Scene& scene);

}  // namespace PlayerSettings

}  // namespace lootline
