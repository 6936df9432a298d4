// Scripted input for headless runs:
//   {"screen": [540, 960],
//    "events": [{"frame": 10, "pointer": "down", "x": 270, "y": 300},
//               {"frame": 11, "pointer": "move", "x": 280, "y": 300},
//               {"frame": 40, "pointer": "up"},
//               {"frame": 60, "click": "ObjectName"},
//               {"frame": 90, "key": "Escape"}]}
// Positions are pixels from the bottom-left corner. An event applies at the start of its frame
// (frames count from 1). "click" presses at the centre of the named UI element on its frame and
// releases on the next one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Problem.h"
#include "engine/platform/Input.h"

namespace lootline {

struct ScriptEvent {
    enum Kind { Down, Move, Up, Key, Click } kind = Down;
    int64_t frame = 1;
    Vec2 position{0};
    int key = 0;
    std::string target;  // Click: the UI element's object name
};

struct InputScript {
    int screenWidth = 540, screenHeight = 960;
    std::vector<ScriptEvent> events;  // in frame order (stable)
};

// The script, or the Problem with its first fault; `name` (the file as the user named it) heads
// the message: "my.json: /events/2/key: expected \"Escape\"".
Result<InputScript> ParseInputScript(const std::string& text, const std::string& name);

// Feeds the events of `frame` into `input`. `findElement` answers the centre of a UI element by
// name (false when there is none: the click is reported through `problem`).
void ApplyScriptFrame(const InputScript& script, int64_t frame, InputState& input,
                      const std::function<bool(const std::string&, Vec2&)>& findElement,
                      std::vector<std::string>& problems);

}  // namespace lootline
