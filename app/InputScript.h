// Scripted input for headless runs:
//   {"screen": [540, 960],
//    "events": [{"frame": 10, "pointer": "down", "x": 270, "y": 300},
//               {"frame": 11, "pointer": "move", "x": 280, "y": 300},
//               {"frame": 40, "pointer": "up"},
//               {"frame": 60, "click": "ObjectName"},
//               {"frame": 90, "key": "Escape"}]}
// Positions are pixels from the bottom-left corner. An event applies at the start of its frame
// (frames count from 1). "click" presses at the centre of the named UI element on its frame and
// releases on the next one. Frames run from 1 to kMaxScriptFrame; x and y are numbers within a
// float's range (a larger one would reach the game as infinity).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/Math.h"
#include "engine/core/Problem.h"
#include "engine/platform/Input.h"

namespace lootline {

// The last frame an event may name: a billion frames, about 96 days at 120 frames a second.
inline constexpr int64_t kMaxScriptFrame = 1000000000;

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

// The events of a script's "events" list, read one element at a time, as the parser hands them
// over (ParseJsonTakingList), so that a long list is never held as a JSON tree. The first fault
// is kept ("/events/3/x: expected ..."); element 0 starts the list again.
struct ScriptEventReader {
    void Take(size_t index, const Json& element);
    std::vector<ScriptEvent> events;  // in file order
    std::string error;
};

// The script from its JSON object. When `read` is given, the "events" list was read into it (and
// is empty in `script`); else the list in `script` is read. Faults as ParseInputScript's.
Result<InputScript> InputScriptFromJson(const Json& script, ScriptEventReader* read, const std::string& name);

// Where a run is in its script: frames mostly come one after the other, so each frame looks only
// at its own events (and the previous frame's clicks) instead of scanning the whole list.
struct ScriptCursor {
    size_t next = 0;  // the first event not before the previous frame
};

// The script as text that ParseInputScript reads back as the same script: one event a line.
std::string InputScriptText(const InputScript& script);

// Feeds the events of `frame` into `input`, in file order. `findElement` answers the centre of a
// UI element by name (false when there is none: the click is reported through `problem`).
// `cursor` starts at {} and goes with the one script; any order of frames works, the next frame
// after the last one costs least.
void ApplyScriptFrame(const InputScript& script, int64_t frame, ScriptCursor& cursor, InputState& input,
                      const std::function<bool(const std::string&, Vec2&)>& findElement,
                      std::vector<std::string>& problems);

// What a round's pointer and key events were, frame by frame, as an input script that --input
// plays again: the events queued for each frame, taken before its step. Positions are kept in
// points (pixels over `pixelsPerPoint`, the input's ratio then), and the script's screen is in
// points: a round the web page played while drawing at 2 pixels a point (or at a ratio that
// changed) replays at one pixel a point, where the game steers by points alike.
class InputRecorder {
public:
    void Take(int64_t frame, const std::vector<InputEvent>& events, float pixelsPerPoint = 1);
    // The events taken so far as a script for a screen of `screenPoints`, rounded to whole points.
    InputScript Script(Vec2 screenPoints) const;

private:
    std::vector<ScriptEvent> events_;
};

}  // namespace lootline
